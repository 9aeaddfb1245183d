// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/AboutBoxLogic.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

using namespace sw;

TEST(AboutBox, LinksTurnRedUnderThePointerAndBlueElsewhere) {
    test::FakeDesktop desktop;
    // The fields are the web page, the mail address and the version. The page is empty here, which
    // does not matter to the colours.
    AboutBoxLogic about(desktop, MakerInfo{"", "shelf@maker.test", "2.7"});
    // The program's own version, in the label's form.
    EXPECT_EQ(about.Version.caption, " v 2.7");
    EXPECT_FALSE(about.commentsRed || about.label3Red);
    about.CommentsMouseMove();
    EXPECT_TRUE(about.commentsRed);
    about.Label3MouseMove();  // straight from one link to the other: both red until the box is crossed
    EXPECT_TRUE(about.commentsRed && about.label3Red);
    // Moving over the panel clears both flags at once. Moving onto a link sets that link's flag
    // and leaves the other alone.
    about.Panel1MouseMove();
    EXPECT_FALSE(about.commentsRed || about.label3Red);
}

namespace {
const MakerInfo kMaker{"https://maker.test/shelf/", "shelf@maker.test", "1.5"};
}

TEST(AboutBox, ALinkNothingCanOpenIsSaid) {
    test::FakeDesktop desktop;
    // The fake desktop now reports that it could not open a link. Both clicks must end in a
    // warning, in the order of the clicks, and not in a plain message.
    desktop.desktopOpens = false;
    AboutBoxLogic about(desktop, kMaker);
    about.CommentsClick();
    about.Label3Click();
    EXPECT_TRUE(desktop.messages.empty());
    ASSERT_EQ(desktop.warnings.size(), 2u);
    EXPECT_EQ(desktop.warnings[0], "Cannot open https://maker.test/shelf/: no web browser or mail program is set up to open it.");
    // The address was given without a scheme, so "mailto:" in the text shows that the click
    // handler puts it in front.
    EXPECT_NE(desktop.warnings[1].find("mailto:shelf@maker.test"), std::string::npos) << desktop.warnings[1];
}

TEST(AboutBox, LinksOpenTheWebPageAndANewMail) {
    test::FakeDesktop desktop;
    AboutBoxLogic about(desktop, kMaker);
    about.CommentsClick();
    about.Label3Click();
    EXPECT_EQ(desktop.openedUrls, (std::vector<std::string>{"https://maker.test/shelf/", "mailto:shelf@maker.test"}));
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(about.Comments.visible);
    EXPECT_EQ(about.Comments.caption, "https://maker.test/shelf/");
    EXPECT_EQ(about.Label3.caption, "shelf@maker.test");
}

TEST(AboutBox, NoWebPageMeansNoWebPageLink) {
    test::FakeDesktop desktop;
    AboutBoxLogic about(desktop, MakerInfo{"", "shelf@maker.test", "1.5"});
    EXPECT_FALSE(about.Comments.visible);
    // The link is hidden, but its handler can still be called. It must then open nothing, which
    // leaves the mail as the one address opened.
    about.CommentsClick();
    about.Label3Click();
    EXPECT_EQ(desktop.openedUrls, (std::vector<std::string>{"mailto:shelf@maker.test"}));
}

// Compares with MakerInfo::built() instead of fixed texts, so the test holds whatever addresses
// the build was given. The web page may be empty, which hides its link, but the mail address may
// not.
TEST(AboutBox, ShowsTheBuildsAddresses) {
    test::FakeDesktop desktop;
    AboutBoxLogic about(desktop);
    const MakerInfo built = MakerInfo::built();
    EXPECT_FALSE(built.email.empty());
    EXPECT_EQ(about.Comments.caption, built.website);
    EXPECT_EQ(about.Comments.visible, !built.website.empty());
    EXPECT_EQ(about.Label3.caption, built.email);
}
