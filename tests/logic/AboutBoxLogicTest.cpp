#include "AboutBoxLogic.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

using namespace sw;

TEST(AboutBox, LinksTurnRedUnderThePointerAndBlueElsewhere) {
    test::FakeDesktop desktop;
    AboutBoxLogic about(desktop);
    EXPECT_EQ(about.Version.caption, " v 1.45");
    EXPECT_FALSE(about.commentsRed || about.label3Red);
    about.CommentsMouseMove();
    EXPECT_TRUE(about.commentsRed);
    about.Label3MouseMove();  // straight from one link to the other: both red until the box is crossed
    EXPECT_TRUE(about.commentsRed && about.label3Red);
    about.Panel1MouseMove();
    EXPECT_FALSE(about.commentsRed || about.label3Red);
}

TEST(AboutBox, ALinkNothingCanOpenIsSaid) {
    test::FakeDesktop desktop;
    desktop.desktopOpens = false;
    AboutBoxLogic about(desktop);
    about.CommentsClick();
    about.Label3Click();
    EXPECT_TRUE(desktop.messages.empty());
    ASSERT_EQ(desktop.warnings.size(), 2u);
    EXPECT_EQ(desktop.warnings[0], "Cannot open " + std::string(MakerInfo::website) +
                                       ": no web browser or mail program is set up to open it.");
    EXPECT_NE(desktop.warnings[1].find("mailto:"), std::string::npos) << desktop.warnings[1];
}

TEST(AboutBox, LinksOpenTheWebPageAndANewMail) {
    test::FakeDesktop desktop;
    AboutBoxLogic about(desktop);
    about.CommentsClick();
    about.Label3Click();
    ASSERT_EQ(desktop.openedUrls.size(), 2u);
    EXPECT_EQ(desktop.openedUrls[0], MakerInfo::website);
    EXPECT_EQ(desktop.openedUrls[1], "mailto:" + std::string(MakerInfo::email));
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(about.Comments.caption, MakerInfo::website);
    EXPECT_EQ(about.Label3.caption, MakerInfo::email);
}
