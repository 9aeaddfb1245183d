#include "AboutBoxLogic.h"

#include <string>

namespace sw {

AboutBoxLogic::AboutBoxLogic(Desktop& desktop) : m_desktop(desktop) {
    ProductName.caption = "Shelfwarden by " + std::string(MakerInfo::name);
    Version.caption = " v 1.45";
    Copyright.caption = "\u00a9 " + std::string(MakerInfo::name);
    Comments.caption = MakerInfo::website;
    Label3.caption = MakerInfo::email;
}

void AboutBoxLogic::openLink(const std::string& url) {
    if (!m_desktop.openUrl(url))
        m_desktop.warning("Cannot open " + url + ": no web browser or mail program is set up to open it.");
}

void AboutBoxLogic::CommentsClick() { openLink(std::string(MakerInfo::website)); }

void AboutBoxLogic::Label3Click() { openLink("mailto:" + std::string(MakerInfo::email)); }

void AboutBoxLogic::CommentsMouseMove() { commentsRed = true; }

void AboutBoxLogic::Label3MouseMove() { label3Red = true; }

void AboutBoxLogic::Panel1MouseMove() {
    commentsRed = false;
    label3Red = false;
}

}  // namespace sw
