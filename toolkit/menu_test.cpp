/*
 * Tests the pick list against a headless console that queues keys and clicks and exposes screen
 * cells. Each test builds a fresh console and list, queues the input, calls run and checks the
 * returned item number, the frame and text, which row carries the bar colours, and that every
 * queued key was consumed. Further tests cover running a list again while open or after closing,
 * the pointer-table overload with an overlong item, a save-buffer allocator that returns null, and
 * clicks converted to keys.
 */
#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

// Plain item colours and the bar colours, kept apart so barItems can tell the highlighted row from
// the others.
constexpr int kFg = 0, kBg = 3, kBarFg = 15, kBarBg = 4;

// Eleven items "Item 1".."Item 11" at (4,6), width 11, with a shadow.
struct ElevenItems {
    // Slot 0 stays empty, as the array overload of define never reads it.
    char table[Tmenu::kSlots][Tmenu::kSlotBytes] = {};
    Tmenu menu;
    ElevenItems() {
        for (int i = 1; i <= 11; ++i) std::snprintf(table[i], sizeof table[i], "Item %d", i);
        // Width 11 from x 4 puts the right side at 15, and 11 items from y 6 put the bottom at 18,
        // so item n is on row 6 + n.
        menu.define(11, table, 4, 6, 11, kFg, kBg, kBarFg, kBarBg, 1, 0);
    }
};

// Rows (item numbers) whose whole 10-cell inside carries the bar colours.
std::vector<int> barItems() {
    std::vector<int> items;
    for (int item = 1; item <= 11; ++item) {
        bool bar = true;
        // A row counts as the bar only if all ten inside cells, columns 5 to 14, carry the bar
        // attribute.
        for (int column = 5; column <= 14; ++column) bar = bar && attrAt(column, 6 + item) == attrOf(kBarFg, kBarBg);
        if (bar) items.push_back(item);
    }
    return items;
}

}  // namespace

TEST(PickList, GeometryItemsAndBar) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    ElevenItems list;
    console.key(key::Esc);
    EXPECT_EQ(list.menu.run(), 0);
    // The four frame corners at (4,6), (15,6), (4,18) and (15,18) match the geometry worked out in
    // ElevenItems.
    EXPECT_EQ(charAt(4, 6), 218);
    EXPECT_EQ(charAt(15, 6), 191);
    EXPECT_EQ(charAt(4, 18), 192);
    EXPECT_EQ(charAt(15, 18), 217);
    for (int i = 1; i <= 11; ++i) {
        const std::string label = "Item " + std::to_string(i);
        // Trailing blanks show the inside was cleared before the labels were written.
        EXPECT_EQ(screenText(5, 6 + i, 10), label + std::string(10 - label.size(), ' ')) << i;
    }
    EXPECT_EQ(attrAt(5, 8), attrOf(kFg, kBg));
    EXPECT_EQ(barItems(), std::vector<int>{1});
    EXPECT_EQ(attrAt(15, 7), attrOf(kFg, kBg));  // the bar stops at the frame
    EXPECT_EQ(attrAt(2, 18), 0);                  // shadow
    EXPECT_EQ(attrAt(13, 19), 0);
    // Esc does not close the list; it stays open for the caller to close.
    EXPECT_TRUE(list.menu.isOpen());
}

TEST(PickList, KeysMoveTheBarWithWrapAround) {
    struct Case {
        const char* name;
        std::function<void(HeadlessConsole&)> keys;
        int result;
        int barItem;
    };
    // The Down case first goes Up to reach item 11, so Down then has to wrap to 1.
    const Case cases[] = {
        {"Up on the first wraps to the last", [](HeadlessConsole& c) { c.extended(key::Up).key(key::Enter); }, 11, 11},
        {"Down on the last wraps to the first",
         [](HeadlessConsole& c) { c.extended(key::Up).extended(key::Down).key(key::Enter); }, 1, 1},
        {"Enter on the third",
         [](HeadlessConsole& c) { c.extended(key::Down).extended(key::Down).key(key::Enter); }, 3, 3},
        {"Esc anywhere", [](HeadlessConsole& c) { c.extended(key::Down).key(key::Esc); }, 0, 2},
        {"letters and other keys do nothing",
         [](HeadlessConsole& c) { c.type("I3x ").key(key::Tab).extended(key::End).extended(key::Right).key(key::Enter); },
         1, 1},
    };
    // A new console and list per case, so the bar always starts on item 1.
    for (const Case& c : cases) {
        HeadlessConsole console;
        ElevenItems list;
        c.keys(console);
        EXPECT_EQ(list.menu.run(), c.result) << c.name;
        EXPECT_EQ(barItems(), std::vector<int>{c.barItem}) << c.name;
        // Zero keys left shows that run also read and dropped the second byte of End and Right.
        EXPECT_EQ(console.keysLeft(), 0u) << c.name;
    }
}

TEST(PickList, RunAgainAfterCloseStartsOnTheLastChoice) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    // Row 12 is captured before the list is drawn so it can be compared after close.
    const std::string row12 = screenRow(12);
    ElevenItems list;
    for (int i = 0; i < 4; ++i) console.extended(key::Down);
    console.key(key::Enter);
    ASSERT_EQ(list.menu.run(), 5);
    list.menu.close();
    EXPECT_EQ(screenRow(12), row12);
    // Item 5 sits on row 11; after close it carries the fill colours again.
    EXPECT_EQ(attrAt(5, 11), attrOf(7, 0));

    console.key(key::Enter);
    // The second run starts with the bar on 5, so a bare Enter picks 5 again.
    EXPECT_EQ(list.menu.run(), 5);
    EXPECT_EQ(barItems(), std::vector<int>{5});
}

TEST(PickList, RunningAnOpenListOnlyRepaintsTheBar) {
    HeadlessConsole console;
    ElevenItems list;
    console.extended(key::Down).key(key::Enter);
    ASSERT_EQ(list.menu.run(), 2);
    // Row 9 is item 3 (6 + 3); the second run must leave this text in place.
    putText(5, 9, 14, 1, "scribble");  // over item 3
    console.extended(key::Down).key(key::Enter);
    EXPECT_EQ(list.menu.run(), 3);
    EXPECT_EQ(screenText(5, 9, 8), "scribble");
    EXPECT_EQ(barItems(), std::vector<int>{3});
}

TEST(PickList, PointerTableAndOverlongItems) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    const std::string longItem(100, 'L');
    // Entry 0 is unused; it is an empty string only to fill the place.
    const char* items[] = {"", "Copy", longItem.c_str()};
    Tmenu menu;
    // Two items from y 3 put the bottom frame row at 3 + 2 + 1 = 6.
    menu.define(2, items, 30, 3, 20, kFg, kBg, kBarFg, kBarBg, 0, 0);
    EXPECT_EQ(std::string(menu.item(1)), "Copy");
    EXPECT_EQ(std::string(menu.item(2)), std::string(79, 'L'));  // cut to its slot
    console.key(key::Esc);
    EXPECT_EQ(menu.run(), 0);
    EXPECT_EQ(screenText(31, 4, 4), "Copy");
    EXPECT_EQ(charAt(30, 6), 192);  // frame from row 3 to row 3 + 2 + 1
}

TEST(PickList, WithoutMemoryTheListStillRuns) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    // Every buffer request fails during this test; the previous allocator is put back right after
    // run, before the checks.
    SaveBufferAllocator previous = setSaveBufferAllocator([](std::size_t) -> void* { return nullptr; });
    ElevenItems list;
    console.extended(key::Down).key(key::Enter);
    const int result = list.menu.run();
    setSaveBufferAllocator(previous);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(screenText(5, 8, 6), "Item 2");
    list.menu.close();  // nothing saved: the list stays on screen
    EXPECT_EQ(screenText(5, 8, 6), "Item 2");
    EXPECT_FALSE(list.menu.isOpen());
}

// A click is turned into the keys the list reads: on an item it moves the
// bar there and picks it, outside the list it leaves as Esc does.
TEST(PickList, ClicksBecomeTheKeysTheListReads) {
    struct Case {
        const char* name;
        std::function<void(HeadlessConsole&)> input;
        int result;
    };
    const Case cases[] = {
        {"click on item 7", [](HeadlessConsole& c) { c.click(8, 13); }, 7},
        {"click on item 1 after the bar moved down",
         [](HeadlessConsole& c) { c.extended(key::Down).extended(key::Down).click(5, 7); }, 1},
        {"click outside the list", [](HeadlessConsole& c) { c.click(40, 12); }, 0},
        {"click on the frame does nothing", [](HeadlessConsole& c) { c.click(4, 10).key(key::Enter); }, 1},
    };
    // Expected results: (8,13) is row 13 − 6 = item 7; (5,7) is item 1 reached by two Up pairs
    // from 3; (40,12) lies outside and gives Esc; (4,10) is the left frame column, so only the
    // later Enter counts.
    for (const Case& c : cases) {
        HeadlessConsole console;
        ElevenItems list;
        c.input(console);
        int result = -1;
        runUntilKeysRunOut([&] { result = list.menu.run(); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(console.keysLeft(), 0u) << c.name;
    }
    // After the list the click goes nowhere.
    HeadlessConsole console;
    // With run finished its click handler is gone, so this click queues no key.
    clickAt(8, 13);
    EXPECT_EQ(keyPressed(), 0);
}
