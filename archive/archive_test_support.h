// Scenario set-up for the Zip and Unzip operations: drive C over a temp
// folder with the home C:\FOLDRIX, real zip files made by Info-ZIP, and key
// scripts that walk the file selector.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "base/base_test_support.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "hosted/launcher.h"

class ArchiveWorld : public ::testing::Test {
protected:
    // A zip made by the real zip from files under `folder` (relative to C:\),
    // with their stored paths.
    void makeZip(const std::string& zip, const std::string& folder, const std::vector<std::string>& members) {
        std::vector<std::string> argv = {"/usr/bin/zip", "-q", root().path() + "/" + zip};
        argv.insert(argv.end(), members.begin(), members.end());
        ASSERT_EQ(runHosted(HostedChild{argv, root().path() + "/" + folder}), 0) << zip;
    }

    // The member names of a zip, sorted, as the real unzip lists them.
    std::vector<std::string> zipMembers(const std::string& zip) const {
        const std::string file = root().path() + "/members.txt";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        HostedChild child{{"/usr/bin/unzip", "-Z1", root().path() + "/" + zip}, root().path()};
        child.stdoutFd = fd;
        runHosted(child);
        close(fd);
        std::istringstream lines(root().read("members.txt"));
        unlink(file.c_str());
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);) names.push_back(line);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The selector's keys: the folder is made current on drive C while the
    // drive page waits, so C shows it; Enter takes the first file (file mode)
    // or the folder itself (directory mode).
    void pick(const std::string& folder) {
        console.then([folder] { dosMakeCurrent(folder.c_str()); }).key('c').key(key::Enter);
    }

    // Holds the next keys back until the text is on the screen.
    void waitFor(const std::string& text) {
        console.waitUntil([text] { return screenDump().find(text) != std::string::npos; });
    }

    const TempDir& root() const { return world.root; }

    ShellWorld world;  // C: over a temp folder, home C:\FOLDRIX, current C:\WORK
    HeadlessConsole console;
};
