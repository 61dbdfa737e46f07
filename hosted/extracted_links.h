// Symbolic links an extraction made. unzip restores an archive's links, and
// a link can lead anywhere (a later copy or read would go through it); DOS
// has none. So every link a pkunzip extraction leaves in its target folder
// becomes a plain file holding the link's text, as PKUNZIP wrote it on DOS.
// Links that were there before are the user's and stay.
#pragma once

#include <map>
#include <string>

class ExtractedLinks {
public:
    // Notes the links in `folder` ("" for no extraction: nothing to do).
    explicit ExtractedLinks(std::string folder);
    // Turns each link that is new since then into a plain file of its text.
    void makePlain() const;

private:
    std::string folder_;
    std::map<std::string, std::string> before_;  // name -> link text
};
