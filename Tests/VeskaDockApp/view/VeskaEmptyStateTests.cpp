/*
 * Lays out the empty-state widget in a fixed 500 by 400 container and checks from the resulting
 * label geometry that it fills the room and stacks three centred labels.
 */
#include "VeskaDock/view/VeskaEmptyState.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace veskadock {
namespace {

TEST(VeskaEmptyState, FillsItsContainerAndCentresSymbolTitleAndDescription) {
    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    layout->setContentsMargins(0, 0, 0, 0);
    QPixmap symbol(38, 38);
    symbol.fill(Qt::darkGray);
    auto* empty = new VeskaEmptyState("No Items", QIcon(symbol), "Paste files, or drop them here.");
    layout->addWidget(empty);
    container.resize(500, 400);
    container.show();
    // Forces the pending layout now, so the geometry read below is final without running an event
    // loop.
    layout->activate();

    EXPECT_EQ(empty->geometry(), container.rect()) << "it takes all the room it is given";
    EXPECT_EQ(empty->title(), "No Items");
    EXPECT_EQ(empty->description(), "Paste files, or drop them here.");
    const auto labels = empty->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    // Starting at -1 lets the first label sit at row 0 and still pass.
    int top = -1;
    for (const QLabel* label : labels) {
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        EXPECT_GT(label->geometry().top(), top) << "symbol, title, description, top to bottom";
        top = label->geometry().top();
    }
    // The three sit in the middle, with as much room above as below.
    const int above = labels.front()->geometry().top();
    // QRect::bottom() is the last row inside the label, so this is one more than the free rows;
    // the tolerance of 2 absorbs that.
    const int below = empty->height() - labels.back()->geometry().bottom();
    EXPECT_LE(std::abs(above - below), 2);
    EXPECT_GT(labels[1]->font().weight(), labels[2]->font().weight()) << "a semibold title";
}

}  // namespace
}  // namespace veskadock
