// Pages of the page control ask for room only once they have been shown, so
// the start-up lays out only the page it shows.
#include "app/TabPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A page whose one control needs at least `width` pixels.
TabPage* pageNeeding(int width) {
    auto* page = new TabPage;
    auto* layout = new QVBoxLayout(page);
    auto* control = new QWidget;
    control->setMinimumWidth(width);
    layout->addWidget(control);
    return page;
}

TEST(TabPageTest, AHiddenPageIsMeasuredFromItsFirstShowingOn) {
    QTabWidget tabs;
    TabPage* first = pageNeeding(300);
    TabPage* wide = pageNeeding(900);
    tabs.addTab(first, QStringLiteral("first"));
    tabs.addTab(wide, QStringLiteral("wide"));
    tabs.show();
    EXPECT_GE(tabs.minimumSizeHint().width(), 300) << "the shown page is measured";
    EXPECT_LT(tabs.minimumSizeHint().width(), 900) << "the hidden page asks for no room";

    tabs.setCurrentWidget(wide);
    EXPECT_GE(tabs.minimumSizeHint().width(), 900);
    tabs.setCurrentWidget(first);
    EXPECT_GE(tabs.minimumSizeHint().width(), 900) << "hidden again, still measured";
}

} // namespace
