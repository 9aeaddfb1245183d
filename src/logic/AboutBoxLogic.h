// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Control.h"
#include "Desktop.h"

#include <string_view>

namespace sw {

/**
 * Who makes the program and where to reach them: the about box shows and opens these. The web
 * page and the e-mail address are build settings (SHELFWARDEN_WEBSITE, SHELFWARDEN_EMAIL), the
 * same the package and the metainfo carry; the web page may be empty.
 */
struct MakerInfo {
    static constexpr std::string_view name = "the Shelfwarden developers";
    std::string_view website;
    std::string_view email;
    /** The program's version, "1.5": the one the title bar and `--version` give. */
    std::string_view version;

    /** The build's settings and the project's version. */
    static MakerInfo built();
};

/**
 * The about box: product, version and maker, and two links that turn red under the pointer
 * and open the web page or a new mail. Moving onto any other part of the box but the version
 * turns both links blue again. The version reads " v " and the program's version.
 */
class AboutBoxLogic {
public:
    /** A maker with no web page has no web page link: `Comments` is hidden. */
    explicit AboutBoxLogic(Desktop& desktop, MakerInfo maker = MakerInfo::built());

    Control ProductName;
    Control Version;
    Control Copyright;
    Control Comments;  // the web page link
    Control Label3;    // the e-mail link
    bool commentsRed = false;
    bool label3Red = false;

    void CommentsClick();
    void Label3Click();
    void CommentsMouseMove();
    void Label3MouseMove();
    /** The pointer moved over the box itself or any of its parts but the version and the links. */
    void Panel1MouseMove();

private:
    /** Hands a link to the desktop; says so when nothing could open it. */
    void openLink(const std::string& url);

    Desktop& m_desktop;
    MakerInfo m_maker;
};

}  // namespace sw
