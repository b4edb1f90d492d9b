// gtest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>

#include "platform/desktop/key_map.h"

namespace platform::desktop {
namespace {

std::string Ext(int code) {
    return std::string{'\0', static_cast<char>(code)};
}

// Events a test display cannot easily produce; the common keys are sent for real in e2e.
TEST(KeyMap, ModifierPrecedenceAndKeysThatAddNothing) {
    struct Case {
        KeySym keysym;
        std::string text;
        int modifiers;
        std::string entry;
    };
    const Case cases[] = {
        {XK_F5, "", kCtrl | kShift, Ext(98)},
        {XK_F5, "", kAlt | kCtrl, Ext(108)},
        {XK_F12, "", kAlt | kShift, Ext(140)},
        {XK_Home, "", kAlt | kCtrl, Ext(151)},
        {XK_KP_Home, "", 0, Ext(71)},
        {XK_Delete, "\x7f", kCtrl, Ext(147)},
        {XK_KP_Subtract, "-", kAlt | kCtrl, Ext(74)},
        {XK_KP_Enter, "\r", kAlt | kCtrl, Ext(166)},
        {XK_Return, "\r", kCtrl | kShift, "\n"},
        {XK_ISO_Left_Tab, "", kShift, Ext(15)},
        {XK_minus, "-", kAlt | kCtrl, Ext(130)},
        {XK_Shift_L, "", kShift, ""},
        {XK_Control_R, "", kCtrl, ""},
        {XK_Alt_L, "", kAlt, ""},
        {XK_Num_Lock, "", 0, ""},
        {XK_Print, "", 0, ""},
        {XK_2, std::string(1, '\0'), kCtrl, Ext(3)},
        {XK_Q, "Q", kAlt | kShift, Ext(16)},
        {XK_backslash, "\\", kAlt, Ext(43)},
        {XK_question, "?", kAlt, "?"},
        {XK_eacute, "\xe9", 0, "\xe9"},
        {XK_c, "\x03", kCtrl, "\x03"},
        {XK_a, "\x01", kAlt | kCtrl, Ext(30)},  // Ctrl+Alt+A as Alt+A
        {XK_z, "\x1a", kAlt | kCtrl, Ext(44)},  // Ctrl+Alt+Z as Alt+Z
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyEntryFor(c.keysym, c.text, c.modifiers), c.entry)
            << XKeysymToString(c.keysym) << " with modifiers " << c.modifiers;
    }
}

}  // namespace
}  // namespace platform::desktop
