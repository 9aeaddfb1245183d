// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutBoxLogic.h"

#include <string>

namespace sw {

// Fills the box's captions once, at construction, from the maker data, and turns clicks on the two
// links into addresses handed to the desktop. Pointer moves only set or clear the two red flags,
// and a link that cannot be opened ends in a warning.
MakerInfo MakerInfo::built() { return MakerInfo{SW_WEBSITE, SW_EMAIL, SW_VERSION}; }

AboutBoxLogic::AboutBoxLogic(Desktop& desktop, MakerInfo maker) : m_desktop(desktop), m_maker(maker) {
    ProductName.caption = "Shelfwarden by " + std::string(MakerInfo::name);
    Version.caption = " v " + std::string(m_maker.version);
    Copyright.caption = "\u00a9 " + std::string(MakerInfo::name);
    Comments.caption = m_maker.website;
    Comments.visible = !m_maker.website.empty();
    Label3.caption = m_maker.email;
}

void AboutBoxLogic::openLink(const std::string& url) {
    if (!m_desktop.openUrl(url))
        m_desktop.warning("Cannot open " + url + ": no web browser or mail program is set up to open it.");
}

void AboutBoxLogic::CommentsClick() {
    // `Comments` is hidden when the web address is empty, so a click reported anyway opens
    // nothing.
    if (Comments.visible) openLink(std::string(m_maker.website));
}

void AboutBoxLogic::Label3Click() { openLink("mailto:" + std::string(m_maker.email)); }

void AboutBoxLogic::CommentsMouseMove() { commentsRed = true; }

void AboutBoxLogic::Label3MouseMove() { label3Red = true; }

void AboutBoxLogic::Panel1MouseMove() {
    commentsRed = false;
    label3Red = false;
}

}  // namespace sw
