#include "platform/desktop/key_map.h"

#include <GL/freeglut.h>

#include <cctype>
#include <string_view>

namespace platform::desktop {
namespace {

std::string Extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// The letter rows of the keyboard in scan-code order from 16; '?' marks keys without a letter.
constexpr std::string_view kKeyboardRow = "QWERTYUIOP[]??ASDFGHJKL;'`?\\ZXCVBNM,./";

// Scan codes of one key: plain, with Ctrl, with Alt.
struct ScanCodes {
    int plain;
    int ctrl;
    int alt;
};

int Pick(const ScanCodes& codes, int modifiers) {
    if (modifiers & kAlt)
        return codes.alt;
    if (modifiers & kCtrl)
        return codes.ctrl;
    return codes.plain;
}

constexpr ScanCodes kDelete{83, 147, 163};

}  // namespace

std::string KeyEntryForCharacter(unsigned char key, int modifiers) {
    // The toolkit delivers Delete as a character.
    if (key == 127)
        return Extended(Pick(kDelete, modifiers));
    // Ctrl+@ (Ctrl+2, Ctrl+Space) comes as a zero byte; a PC keyboard reports it as 0, 3.
    if (key == 0)
        return Extended(3);
    if (modifiers & kAlt) {
        // Alt with a control key is an extended key of its own on a PC, never the plain code:
        // Alt+Esc must not act as Esc.
        switch (key) {
            case 27:
                return Extended(1);
            case 8:
                return Extended(14);
            case 13:
                return Extended(28);
            case 9:
                return Extended(165);
            default:
                break;
        }
        // Ctrl+Alt+letter arrives as the Ctrl code; the Alt form wins, as for the other keys.
        const int upper = key >= 1 && key <= 26 ? key + 64 : std::toupper(key);
        if (upper >= '1' && upper <= '9')
            return Extended(120 + (upper - '1'));
        if (upper == '0')
            return Extended(129);
        if (upper == '-')
            return Extended(130);
        if (upper == '=')
            return Extended(131);
        if (upper != '?') {
            const auto at = kKeyboardRow.find(static_cast<char>(upper));
            if (at != std::string_view::npos)
                return Extended(16 + static_cast<int>(at));
        }
    }
    return std::string(1, static_cast<char>(key));
}

std::string KeyEntryForSpecial(int key, int modifiers) {
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F10) {
        const int n = key - GLUT_KEY_F1;
        if (modifiers & kAlt)
            return Extended(104 + n);
        if (modifiers & kCtrl)
            return Extended(94 + n);
        if (modifiers & kShift)
            return Extended(84 + n);
        return Extended(59 + n);
    }
    if (key == GLUT_KEY_F11 || key == GLUT_KEY_F12) {
        const int n = key - GLUT_KEY_F11;
        if (modifiers & kAlt)
            return Extended(139 + n);
        if (modifiers & kCtrl)
            return Extended(137 + n);
        if (modifiers & kShift)
            return Extended(135 + n);
        return Extended(133 + n);
    }
    switch (key) {
        case GLUT_KEY_HOME:
            return Extended(Pick({71, 119, 151}, modifiers));
        case GLUT_KEY_UP:
            return Extended(Pick({72, 141, 152}, modifiers));
        case GLUT_KEY_PAGE_UP:
            return Extended(Pick({73, 132, 153}, modifiers));
        case GLUT_KEY_LEFT:
            return Extended(Pick({75, 115, 155}, modifiers));
        case GLUT_KEY_BEGIN:
            return Extended(Pick({76, 143, 76}, modifiers));
        case GLUT_KEY_RIGHT:
            return Extended(Pick({77, 116, 157}, modifiers));
        case GLUT_KEY_END:
            return Extended(Pick({79, 117, 159}, modifiers));
        case GLUT_KEY_DOWN:
            return Extended(Pick({80, 145, 160}, modifiers));
        case GLUT_KEY_PAGE_DOWN:
            return Extended(Pick({81, 118, 161}, modifiers));
        case GLUT_KEY_INSERT:
            return Extended(Pick({82, 146, 162}, modifiers));
        case GLUT_KEY_DELETE:
            return Extended(Pick(kDelete, modifiers));
        default:
            return {};  // modifier keys alone and anything without a code
    }
}

}  // namespace platform::desktop
