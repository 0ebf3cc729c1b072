/*
 * Checks global hot keys against a real X server by having a second client type keys that the hot
 * keys under test must hear or ignore. Key events travel from that client's connection through
 * XTest to the server, and come back as grabbed presses on the fixture's own connection, where a
 * callback adds each id to one list. Nothing arrives until the fixture dispatches its connection,
 * which its waiting helper does on every round. The tests share the server's keymap, locks and
 * grabs, so whatever they change there has to be undone before the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <xcb/xtest.h>

#include "Platform/linux/X11GlobalHotKeys.h"
#include "Platform/linux/XcbConnection.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;

// Keysyms name symbols, not physical keys; the server's mapping turns them into keycodes. The
// letters are the lower-case ones, equal to their character codes.
constexpr xcb_keysym_t keySymD = 0x64;
constexpr xcb_keysym_t keySymF = 0x66;
constexpr xcb_keysym_t controlL = 0xffe3;
constexpr xcb_keysym_t altL = 0xffe9;
constexpr xcb_keysym_t superL = 0xffeb;
constexpr xcb_keysym_t capsLock = 0xffe5;
constexpr xcb_keysym_t numLock = 0xff7f;

// The leading number is not an X keycode: the tests expect this hot key to fire when the key
// carrying keySymD is typed with Control, Alt and Super held.
const HotKey controlOptionCommandD{2, Modifier::command | Modifier::option | Modifier::control};
const HotKey controlOptionCommandF{3, Modifier::command | Modifier::option | Modifier::control};

// Another client of the server: types through XTest and grabs keys of its own. Keys it
// still holds and locks it turned on it lets go of at the end, so a failed test leaves
// the keyboard as it found it.
class OtherClient {
public:
    ~OtherClient() {
        // Calls send, not release, because release erases from held_ and would upset this loop.
        for (const std::uint8_t key : held_) send(XCB_KEY_RELEASE, key);
        // A second tap turns a lock off again, so locks_ may name only locks that are still on.
        for (const xcb_keysym_t lock : locks_) tap(lock);
        xcb_ungrab_key(connection_.raw(), XCB_GRAB_ANY, connection_.root(), XCB_MOD_MASK_ANY);
        connection_.sync();
    }

    // Asks the server each time, so the answer follows a changed layout. When several keycodes
    // carry the symbol the lowest wins; 0 means none was found, which no real key uses because X
    // keycodes start at 8.
    std::uint8_t keycode(xcb_keysym_t keysym) {
        const auto& setup = *xcb_get_setup(connection_.raw());
        const int count = setup.max_keycode - setup.min_keycode + 1;
        const auto mapping = connection_.reply<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(connection_.raw(), setup.min_keycode, static_cast<std::uint8_t>(count)).sequence);
        if (!mapping) return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perKeycode = mapping->keysyms_per_keycode;
        // The symbols lie in one flat array, a group per keycode. With a lowest keycode of 8 and 7
        // symbols each, index 15 belongs to keycode 8 + 15 / 7 = 10.
        for (int index = 0; index < count * perKeycode; ++index)
            if (keysyms[index] == keysym) return static_cast<std::uint8_t>(setup.min_keycode + index / perKeycode);
        return 0;
    }

    // Presses the modifiers and the key, then lets go in the other order.
    void type(const std::vector<xcb_keysym_t>& modifiers, xcb_keysym_t key) {
        std::vector<std::uint8_t> codes;
        for (const xcb_keysym_t keysym : modifiers) codes.push_back(keycode(keysym));
        codes.push_back(keycode(key));
        for (const std::uint8_t code : codes) press(code);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) release(*code);
    }

    // Turns a lock key on; the end of the test turns it off again.
    void lock(xcb_keysym_t keysym) {
        // A tap only toggles, so the lock must be off when this is called.
        tap(keysym);
        locks_.push_back(keysym);
    }
    void unlock(xcb_keysym_t keysym) {
        tap(keysym);
        // Forgetting the lock keeps the destructor from tapping it once more and turning it back
        // on.
        std::erase(locks_, keysym);
    }

    // Presses and lets go of one keycode with modifiers.
    void typeKeycode(const std::vector<xcb_keysym_t>& modifiers, std::uint8_t key) {
        // Only the modifiers are looked up; the key is pressed by position, whatever symbol it
        // carries at that moment.
        std::vector<std::uint8_t> codes;
        for (const xcb_keysym_t keysym : modifiers) codes.push_back(keycode(keysym));
        codes.push_back(key);
        for (const std::uint8_t code : codes) press(code);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) release(*code);
    }

    // The symbols of every keycode from the lowest, as the server maps them.
    std::vector<std::vector<xcb_keysym_t>> mapping() {
        const auto& setup = *xcb_get_setup(connection_.raw());
        const int count = setup.max_keycode - setup.min_keycode + 1;
        const auto reply = connection_.reply<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(connection_.raw(), setup.min_keycode, static_cast<std::uint8_t>(count)).sequence);
        // Row 0 is the lowest keycode, so the row of a keycode is found by subtracting that lowest
        // one. Empty when the server gives no reply.
        std::vector<std::vector<xcb_keysym_t>> rows;
        if (!reply) return rows;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int perKeycode = reply->keysyms_per_keycode;
        for (int code = 0; code < count; ++code)
            rows.emplace_back(keysyms + code * perKeycode, keysyms + (code + 1) * perKeycode);
        return rows;
    }

    // Gives `code` these symbols, as a layout change would.
    void map(std::uint8_t code, const std::vector<xcb_keysym_t>& symbols) {
        xcb_change_keyboard_mapping(connection_.raw(), 1, code, static_cast<std::uint8_t>(symbols.size()),
                                    symbols.data());
        // A failure here leaves only this function; the caller carries on.
        ASSERT_TRUE(connection_.sync());
    }

    // Grabs a key on the root window as another program would; whether the server let it.
    bool grab(xcb_keysym_t key, std::uint16_t state) {
        // The checked request waits for the server's verdict. X refuses a grab when another client
        // holds the same key with the same modifiers on that window.
        return connection_.check(xcb_grab_key_checked(connection_.raw(), 1, connection_.root(), state, keycode(key),
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    void ungrab(xcb_keysym_t key, std::uint16_t state) {
        // The modifiers must equal those of the grab, since each combination is a grab of its own.
        xcb_ungrab_key(connection_.raw(), keycode(key), connection_.root(), state);
        connection_.sync();
    }

private:
    void tap(xcb_keysym_t keysym) {
        const std::uint8_t code = keycode(keysym);
        send(XCB_KEY_PRESS, code);
        send(XCB_KEY_RELEASE, code);
    }
    void press(std::uint8_t code) {
        // Noted before it is sent, so the destructor also lets go of a key whose press was sent
        // just before a failure.
        held_.push_back(code);
        send(XCB_KEY_PRESS, code);
    }
    void release(std::uint8_t code) {
        std::erase(held_, code);
        send(XCB_KEY_RELEASE, code);
    }
    void send(std::uint8_t type, std::uint8_t detail) {
        // For key events the detail is the keycode. The server treats the event like real typing,
        // so it triggers other clients' grabs.
        xcb_test_fake_input(connection_.raw(), type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        EXPECT_TRUE(connection_.sync());
    }

    XcbConnection connection_;
    std::vector<std::uint8_t> held_;
    std::vector<xcb_keysym_t> locks_;
};

constexpr std::uint32_t owner = hotKeySignature("TEST");
// The X form of the two hot keys' modifiers: 4 | 8 | 64 = 76. Caps Lock adds 2, and 78 is a
// different combination to the server.
constexpr std::uint16_t controlAltSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The connection is declared before hotKeys, which is built on it and so is destroyed first. The
// subscription is cancelled before any member goes, as its callback writes to pressed.
class X11GlobalHotKeysTest : public ::testing::Test {
protected:
    X11GlobalHotKeysTest() {
        presses_ = hotKeys.onPressed([this](HotKeyID id) { pressed.push_back(id.id); });
    }
    ~X11GlobalHotKeysTest() override { presses_.cancel(); }

    // Compares the whole history since the test began, so expected lists grow from call to call.
    // An unwanted press that arrives late still spoils the next comparison.
    bool heard(std::vector<std::uint32_t> expected) {
        return waitUntil([&] {
            connection.dispatchPending();
            return pressed == expected;
        });
    }

    XcbConnection connection;
    x11::X11GlobalHotKeys hotKeys{connection};
    std::vector<std::uint32_t> pressed;

private:
    Cancellable presses_;
};

TEST_F(X11GlobalHotKeysTest, ARegisteredHotKeyFiresWhateverTheLocks) {
    OtherClient keyboard;
    ASSERT_TRUE(hotKeys.registerHotKey({owner, 1}, controlOptionCommandD));
    ASSERT_TRUE(hotKeys.registerHotKey({owner, 7}, controlOptionCommandF));

    keyboard.type({controlL, altL, superL}, keySymD);
    ASSERT_TRUE(heard({1})) << "pressed: " << pressed.size();
    // No wait follows this silent combination; the F press after it is the proof. Had D fired, the
    // list would be 1, 1, 7 and never equal 1, 7.
    keyboard.type({controlL, altL}, keySymD);
    keyboard.type({controlL, altL, superL}, keySymF);
    ASSERT_TRUE(heard({1, 7})) << "a combination without Super is not the hot key";

    keyboard.lock(capsLock);
    keyboard.type({controlL, altL, superL}, keySymD);
    ASSERT_TRUE(heard({1, 7, 1})) << "with Caps Lock on";
    keyboard.lock(numLock);
    keyboard.type({controlL, altL, superL}, keySymD);
    ASSERT_TRUE(heard({1, 7, 1, 1})) << "with Caps Lock and Num Lock on";
    keyboard.unlock(capsLock);
    keyboard.type({controlL, altL, superL}, keySymD);
    ASSERT_TRUE(heard({1, 7, 1, 1, 1})) << "with Num Lock on";
    keyboard.unlock(numLock);

    // Silence is again shown by a later press: F must add 7 with no further 1 before it.
    hotKeys.unregisterHotKey({owner, 1});
    keyboard.type({controlL, altL, superL}, keySymD);
    keyboard.type({controlL, altL, superL}, keySymF);
    ASSERT_TRUE(heard({1, 7, 1, 1, 1, 7})) << "an unregistered hot key is quiet";
}

TEST_F(X11GlobalHotKeysTest, ACombinationAnotherClientHoldsIsAConflictAndNothingOfItIsKept) {
    OtherClient holder;
    // The other program holds only the variant with Caps Lock on.
    ASSERT_TRUE(holder.grab(keySymD, controlAltSuper | XCB_MOD_MASK_LOCK));
    // The plain combination is free, yet registering fails, because a hot key needs its lock
    // variants as well.
    EXPECT_FALSE(hotKeys.registerHotKey({owner, 1}, controlOptionCommandD));
    EXPECT_TRUE(hotKeys.registerHotKey({owner, 2}, controlOptionCommandF)) << "the other hot keys still register";

    // What was taken of the refused combination was given back: a third client gets it.
    OtherClient third;
    EXPECT_TRUE(third.grab(keySymD, controlAltSuper));
    // Given back so that the registration below does not meet this grab.
    third.ungrab(keySymD, controlAltSuper);

    holder.ungrab(keySymD, controlAltSuper | XCB_MOD_MASK_LOCK);
    EXPECT_TRUE(hotKeys.registerHotKey({owner, 1}, controlOptionCommandD));
    EXPECT_FALSE(holder.grab(keySymD, controlAltSuper)) << "now ours";
    // X lets a client repeat its own grab, so this refusal has to come from the hot keys' own
    // records.
    EXPECT_FALSE(hotKeys.registerHotKey({owner, 3}, controlOptionCommandD)) << "not twice";
}

TEST_F(X11GlobalHotKeysTest, AHotKeyFollowsItsKeyToAnotherKeycodeWhenTheLayoutChanges) {
    OtherClient keyboard;
    const auto rows = keyboard.mapping();
    const std::uint8_t lowest = xcb_get_setup(connection.raw())->min_keycode;
    const std::uint8_t old = keyboard.keycode(keySymD);
    std::uint8_t spare = 0;
    // Takes the first keycode whose symbols are all 0, meaning unassigned. With a lowest keycode
    // of 8, row 89 gives 97.
    for (std::size_t index = 0; index < rows.size() && spare == 0; ++index)
        if (std::all_of(rows[index].begin(), rows[index].end(), [](xcb_keysym_t keysym) { return keysym == 0; }))
            spare = static_cast<std::uint8_t>(lowest + index);
    if (spare == 0 || old == 0) GTEST_SKIP() << "the keymap has no free keycode";
    // Copied before any change, as the layout is put back from it.
    const std::vector<xcb_keysym_t> oldRow = rows[old - lowest];
    const std::vector<xcb_keysym_t> none(oldRow.size(), 0);

    ASSERT_TRUE(hotKeys.registerHotKey({owner, 1}, controlOptionCommandD));
    // The layout moves D to the spare keycode, and back at the end.
    struct Restore {
        // Declared after keyboard, so it is destroyed first, while that connection is still open.
        // It runs on a failed assertion too, and empties the spare keycode before the old one gets
        // D back.
        OtherClient& keyboard;
        std::uint8_t old, spare;
        std::vector<xcb_keysym_t> oldRow, none;
        ~Restore() {
            keyboard.map(spare, none);
            keyboard.map(old, oldRow);
        }
    } restore{keyboard, old, spare, oldRow, none};
    std::vector<xcb_keysym_t> moved = none;
    moved[0] = keySymD;
    keyboard.map(old, none);
    keyboard.map(spare, moved);
    // The hot keys learn of the new layout only while dispatching, and a press made before their
    // grab has moved is lost. So each round dispatches, looks, and types again.
    EXPECT_TRUE(waitUntil([&] {
        connection.dispatchPending();
        if (!pressed.empty()) return true;
        keyboard.typeKeycode({controlL, altL, superL}, spare);
        return false;
    })) << "the grab moved with the key";
    // Stops here when nothing was heard, since front() needs an element. Only the first press is
    // compared because the repeated typing may have produced several.
    ASSERT_FALSE(pressed.empty());
    EXPECT_EQ(pressed.front(), 1u);
}

}  // namespace
}  // namespace platform::test
