#pragma once

#include "Control.h"
#include "Desktop.h"

#include <string_view>

namespace sw {

/** Who makes the program and where to reach them: the about box shows and opens these. */
struct MakerInfo {
    static constexpr std::string_view name = "the Shelfwarden developers";
    static constexpr std::string_view website = "https://shelfwarden.example.org/";
    static constexpr std::string_view email = "shelfwarden@example.org";
};

/**
 * The about box: product, version and maker, and two links that turn red under the pointer
 * and open the web page or a new mail. Moving onto any other part of the box but the version
 * turns both links blue again.
 */
class AboutBoxLogic {
public:
    explicit AboutBoxLogic(Desktop& desktop);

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
};

}  // namespace sw
