// What each Zip and Unzip operation shows first, and what Esc there returns:
// the rows the menus' dispatch test expects of this area.
#include "archive/archive.h"
#include "archive/archive_test_support.h"
#include "base/config.h"

namespace {

class FirstScreens : public ArchiveWorld {};

TEST_F(FirstScreens, EachOperationShowsItsFirstScreenAndEscLeavesIt) {
    // Set before the cases, so every operation starts from the same setting.
    advancedOptions = 0;
    // Each case holds its label, the operation, a text its first screen must show, and what Esc
    // must make it return. Only Add File returns 1.
    const struct {
        const char* name;
        int (*run)();
        const char* shows;
        int result;
    } cases[] = {
        {"Zip > All Files", zipAllFiles, "Enter the name of the file you want to make.", 0},
        {"Zip > Single", zipSingleFile, "Give the name of the file you want to make", 0},
        {"Zip > Add File", addToZipFile, "Select drive and destination zipfile", 1},
        {"Unzip > Unzip", unzipFile, "Select drive and file to unzip", 0},
        {"Unzip > Test", testZipFile, "Select dirive and file to unzip and test", 0},
        {"Unzip > View", viewZipFile, "Select drive and zip file to view", 0},
    };
    for (const auto& c : cases) {
        // Dots over the whole screen: rows 1 to 24 found as dots again show that the operation
        // restored what it covered.
        fillScreen('.', 7, 0);
        std::string shown;
        // The callback runs before Esc is delivered, so it captures the first screen.
        console.then([&] { shown = screenDump(); }).key(key::Esc);
        EXPECT_EQ(c.run(), c.result) << c.name;
        // No keys left shows the operation read the Esc.
        EXPECT_EQ(console.keysLeft(), 0u) << c.name;
        EXPECT_NE(shown.find(c.shows), std::string::npos) << c.name << "\n" << shown;
        for (int row = 1; row <= 24; ++row) EXPECT_EQ(screenRow(row), std::string(80, '.')) << c.name << " row " << row;
        // The current directory must be back at the world's starting C:\WORK.
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK") << c.name;
    }
}

}  // namespace
