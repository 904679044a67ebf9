// The message box: layout, text, the button row and its key loop.
//
// Everything here runs on BIOS keyboard and video services, direct video
// memory and the static window pool, because the critical-error handler
// opens this box in the middle of a DOS call: the window is opened with
// WIN_STATIC, nothing is taken from the heap and no DOS service is used.
#include "dialog/msgbox.h"

#include "input/keyboard.h"
#include "input/sound.h"
#include "platform/api/runtime.h"
#include "screen/screen.h"
#include "window/window.h"

namespace {

// Measures text into lineTable: returns the number of lines (1 to 15) and
// stores the longest line length in *longest. The line that is current
// when the text ends is always recorded, even when empty; the walk stops at
// the line feed that ends the 15th line.
int16_t splitLines(const char *text, int16_t *longest) {
    int16_t lines = 0;
    int16_t length = 0;
    *longest = 0;
    for (const char *p = text;; p++) {
        if (*p == 0 || *p == '\n') {
            lineTable[lines++] = length;
            if (length > *longest) *longest = length;
            if (*p == 0 || lines == MSGBOX_MAX_LINES) break;
            length = 0;
        } else {
            length++;
        }
    }
    return lines;
}

// Writes the first lines of text centred on interior rows 2 onwards of the
// open window, whose interior is width columns wide.
void drawLines(const char *text, int16_t lines, int16_t width) {
    const char *p = text;
    for (int16_t i = 0; i < lines; i++) {
        wgotoxy(i + 2, (width - lineTable[i]) / 2 + 1);
        while (*p != 0 && *p != '\n')
            wputc((uint8_t)*p++);
        if (*p == '\n') p++;
    }
}

void drawButtons(const ButtonSet *set, int16_t selection, int16_t row, int16_t col,
                 const ColorScheme *scheme) {
    seekCell(row, col);
    for (int16_t i = 0; i < set->count; i++) {
        uint16_t hot;
        if (i == selection) {
            screen.textAttr = scheme->selected;
            hot = scheme->selectedHotkey;
        } else {
            screen.textAttr = scheme->normal;
            hot = scheme->hotkey;
        }
        drawHotLabel(set->labels[i], hot);
    }
}

// The button whose hotkey is the letter or digit c, or -1.
int16_t buttonForKey(const ButtonSet *set, int16_t c) {
    if (!isAlnumChar(c)) return -1;
    int16_t lower = toLowerChar(c);
    for (int16_t i = 0; i < set->count; i++)
        if (toLowerChar((uint8_t)hotKeyOf(set->labels[i])) == lower) return i;
    return -1;
}

} // namespace

const ButtonSet buttonSets[BUTTON_SET_COUNT] = {
    {1, {"    ~OK    ", nullptr, nullptr}},
    {2, {"    ~OK    ", "   ~Cancel   ", nullptr}},
    {2, {"   ~Retry   ", "   ~Cancel   ", nullptr}},
    {2, {"   ~Retry   ", "   ~Abort   ", nullptr}},
    {2, {"   ~Yes   ", "    ~No    ", nullptr}},
    {3, {"   ~Yes   ", "    ~No    ", "   ~Cancel   "}},
};

int16_t lineTable[MSGBOX_MAX_LINES];

void msgboxReset(void) {
    for (int16_t i = 0; i < MSGBOX_MAX_LINES; i++)
        lineTable[i] = 0;
}

// A '~' followed by a character marks that character (whatever it is, a
// second '~' included) as the hotkey; a '~' at the very end is drawn as an
// ordinary character. drawHotLabel, hotLabelLen and hotKeyOf agree on this.
void drawHotLabel(const char *label, uint16_t hotAttr) {
    uint16_t entryAttr = screen.textAttr;
    for (const char *p = label; *p != 0; p++) {
        if (*p == '~' && p[1] != 0) {
            p++;
            screen.textAttr = hotAttr;
        }
        vputc((uint8_t)*p);
        screen.textAttr = entryAttr;
    }
}

int16_t hotLabelLen(const char *label) {
    int16_t length = 0;
    for (const char *p = label; *p != 0; p++) {
        if (*p == '~' && p[1] != 0) p++;
        length++;
    }
    return length;
}

char hotKeyOf(const char *label) {
    for (const char *p = label; *p != 0; p++)
        if (*p == '~') return p[1];
    return 0;
}

int16_t messageBox(const char *text, const char *title, int16_t set, const ColorScheme *scheme) {
    const ButtonSet *buttons = &buttonSets[set];

    int16_t longest;
    int16_t lines = splitLines(text, &longest);
    int16_t buttonWidth = 0;
    for (int16_t i = 0; i < buttons->count; i++)
        buttonWidth += hotLabelLen(buttons->labels[i]);

    int16_t width = (longest > buttonWidth ? longest : buttonWidth) + 4;
    int16_t height = lines + 4;
    int16_t top = (screen.screenRows - (height + 2)) / 2 + 1;
    int16_t left = (screen.screenCols - (width + 2)) / 2 + 1;
    wopen(top, left, height + 2, width + 2, scheme->normal, WIN_SHADOW | WIN_STATIC);
    wtitle(title);
    drawLines(text, lines, width);

    int16_t buttonRow = top + lines + 3;
    int16_t buttonCol = left + (width - buttonWidth) / 2 + 1;
    int16_t last = buttons->count - 1;
    int16_t selection = 0;
    bool due = true;
    for (;;) {
        if (due) {
            drawButtons(buttons, selection, buttonRow, buttonCol, scheme);
            due = false;
        }
        KeyCode key = getKey();
        if (key == KEY_ESC) {
            selection = last;
            break;
        }
        if (key == KEY_ENTER) break;
        if (key == KEY_RIGHT || key == KEY_SPACE || key == KEY_LEFT) {
            if (buttons->count == 1) {
                beep();
            } else {
                if (key == KEY_LEFT)
                    selection = selection == 0 ? last : selection - 1;
                else
                    selection = selection == last ? 0 : selection + 1;
                due = true;
            }
            continue;
        }
        int16_t chosen = buttonForKey(buttons, key & 0xFF);
        if (chosen >= 0) {
            selection = chosen;
            break;
        }
        beep();
    }
    wclose();
    return last - selection;
}
