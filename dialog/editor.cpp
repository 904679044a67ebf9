// The line editor: insert-mode editing of a copy of the caller's text in a
// fixed-width field written straight into video memory, with horizontal
// scrolling and a fresh default text that the first printable key replaces.
#include "dialog/editor.h"

#include "input/keyboard.h"
#include "input/sound.h"
#include "screen/screen.h"

// An empty buffer, the centred dot as the fill.
static constexpr EditorState editorAtStart = {{}, 0xFA};

EditorState editor = editorAtStart;

void editorReset(void) {
    editor = editorAtStart;
}

namespace {

// What the field needs before the next key.
enum Redraw : int16_t { REDRAW_NONE = 0, REDRAW_CURSOR = 1, REDRAW_FIELD = 2 };

// How a key leaves the fresh state of the default text.
enum Freshness { ENDS_FRESH, KEEPS_FRESH };

struct Editor {
    int16_t row, column, width, maxLen;
    const ColorScheme *scheme;
    int16_t len, pos, scroll;
    bool fresh;
    int16_t redraw;
};

// Scrolls so that the cursor lies in the field, repaints when needed and
// places the hardware cursor.
void refresh(Editor &ed) {
    if (ed.pos <= ed.scroll) {
        // Moving left keeps one character visible before the cursor,
        // except at the start of the text.
        ed.scroll = ed.pos > 0 ? ed.pos - 1 : 0;
        ed.redraw = REDRAW_FIELD;
    } else if (ed.pos >= ed.scroll + ed.width) {
        ed.scroll = ed.pos - ed.width + 1; // the cursor in the last cell
        ed.redraw = REDRAW_FIELD;
    }
    if (ed.redraw == REDRAW_FIELD) {
        seekCell(ed.row, ed.column);
        for (int16_t i = 0; i < ed.width; i++) {
            if (ed.scroll + i < ed.len) {
                screen.textAttr = ed.fresh ? ed.scheme->selected : ed.scheme->normal;
                vputc((uint8_t)editor.editBuffer[ed.scroll + i]);
            } else {
                screen.textAttr = ed.scheme->normal;
                vputc(editor.fieldFillChar);
            }
        }
    }
    setCursorPos(ed.row, ed.column + ed.pos - ed.scroll);
    ed.redraw = REDRAW_NONE;
}

void removeAt(Editor &ed, int16_t index) {
    for (int16_t j = index; j < ed.len; j++)
        editor.editBuffer[j] = editor.editBuffer[j + 1]; // the terminator moves along
    ed.len--;
    ed.redraw = REDRAW_FIELD;
}

void insertAt(Editor &ed, char c) {
    for (int16_t j = ed.len; j > ed.pos; j--)
        editor.editBuffer[j] = editor.editBuffer[j - 1];
    editor.editBuffer[ed.pos++] = c;
    editor.editBuffer[++ed.len] = 0;
    ed.redraw = REDRAW_FIELD;
}

void moveTo(Editor &ed, int16_t pos) {
    ed.pos = pos;
    ed.redraw = REDRAW_CURSOR;
}

// Acts on a key that neither ends the editor nor is Esc or Enter.
Freshness editKey(Editor &ed, KeyCode key) {
    switch (key) {
    case KEY_TAB:
    case KEY_SHIFT_TAB:
        beep();
        return ENDS_FRESH;
    case KEY_F1:
        beep();
        return KEEPS_FRESH;
    case KEY_HOME:
        if (ed.pos > 0) moveTo(ed, 0);
        return ENDS_FRESH;
    case KEY_END:
        if (ed.pos < ed.len) moveTo(ed, ed.len);
        return ENDS_FRESH;
    case KEY_LEFT:
        if (ed.pos > 0)
            moveTo(ed, ed.pos - 1);
        else
            beep();
        return ENDS_FRESH;
    case KEY_RIGHT:
        if (ed.pos < ed.len)
            moveTo(ed, ed.pos + 1);
        else
            beep();
        return ENDS_FRESH;
    case KEY_BACKSPACE:
        if (ed.pos > 0)
            removeAt(ed, --ed.pos);
        else
            beep();
        return ENDS_FRESH;
    case KEY_DEL:
        if (ed.pos < ed.len)
            removeAt(ed, ed.pos);
        else
            beep();
        return ENDS_FRESH;
    default:
        break;
    }
    uint8_t c = key & 0xFF;
    if (c < 0x20 || c > 0x7E) {
        beep();
        return KEEPS_FRESH;
    }
    if (ed.fresh) {
        // The first printable key replaces the default text.
        ed.len = ed.pos = ed.scroll = 0;
        editor.editBuffer[0] = 0;
        ed.redraw = REDRAW_FIELD;
    }
    if (ed.len < ed.maxLen)
        insertAt(ed, (char)c);
    else
        beep();
    return ENDS_FRESH;
}

} // namespace

int16_t editField(char *buffer, int16_t row, int16_t column, int16_t width, int16_t maxLen,
                  const ColorScheme *scheme) {
    Editor ed{row, column, width, maxLen, scheme, 0, 0, 0, true, REDRAW_FIELD};
    // The copy stops at 128 characters: a longer default could not fit.
    while (ed.len < EDIT_MAX_LEN && buffer[ed.len] != 0) {
        editor.editBuffer[ed.len] = buffer[ed.len];
        ed.len++;
    }
    editor.editBuffer[ed.len] = 0;
    ed.pos = ed.len;
    if (ed.maxLen > EDIT_MAX_LEN) ed.maxLen = EDIT_MAX_LEN;

    // With the cursor stack full nothing is saved, and nothing may be
    // taken off at the end: the top entry belongs to someone else.
    int16_t pushed = pushCursor();
    showCursor(1);
    int16_t result = -1;
    while (result < 0) {
        if (ed.redraw != REDRAW_NONE) refresh(ed);
        KeyCode key = getKey();
        Freshness freshness;
        if (key == KEY_ESC) {
            result = 0;
            freshness = ENDS_FRESH;
        } else if (key == KEY_ENTER) {
            for (int16_t i = 0; i <= ed.len; i++)
                buffer[i] = editor.editBuffer[i];
            result = 1;
            freshness = ENDS_FRESH;
        } else {
            freshness = editKey(ed, key);
        }
        if (freshness == ENDS_FRESH && ed.fresh) {
            ed.fresh = false;
            seekCell(ed.row, ed.column);
            vputattrn(scheme->normal, ed.width);
        }
    }
    if (pushed) popCursor();
    return result;
}
