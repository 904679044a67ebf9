// Formatting into a bounded buffer with the printf conventions the program
// uses: %s %c %d %i %u %x %X and %%, the 'l' size for the integer ones,
// the flags '-', '0', '+', ' ' and '#', a width and a precision (either may
// be '*'). A conversion it does not know is copied as it stands. The result
// is always terminated and never runs past the buffer.
#include "platform/api/runtime.h"

namespace {

struct Output {
    char *buf;
    size_t room; // characters that fit before the terminator
    size_t len;
};

const int16_t FIELD_LIMIT = 0x7FFF; // widths and precisions beyond are cut to it

// Copies len characters of text, as many as there is room for, in one
// block move: the texts and plain characters of a format are most of its
// output, and in the DOS build the move is one string instruction.
void putText(Output *out, const char *text, size_t len) {
    size_t room = out->room - out->len;
    if (len > room) len = room;
    __builtin_memcpy(out->buf + out->len, text, len);
    out->len += len;
}

// n (none when not above 0) copies of c, as many as there is room for.
void putRepeated(Output *out, char c, int32_t n) {
    int32_t room = int32_t(out->room - out->len);
    if (n > room) n = room;
    if (n <= 0) return;
    __builtin_memset(out->buf + out->len, c, size_t(n));
    out->len += size_t(n);
}

// One conversion as the format states it: flags, width, precision, size
// and the conversion character.
struct Conversion {
    bool left, zero, plus, space, alternate;
    int32_t width;     // 0: none
    int32_t precision; // -1: none
    bool isLong;
    char type; // 'd', 's', ...; 0 when the format ended inside the conversion
};

int32_t readNumber(const char **p) {
    int32_t n = 0;
    while (**p >= '0' && **p <= '9') {
        if (n < FIELD_LIMIT) n = n * 10 + (**p - '0');
        (*p)++;
    }
    return n > FIELD_LIMIT ? FIELD_LIMIT : n;
}

void putPadded(Output *out, const Conversion *conv, const char *text, int32_t len) {
    int32_t pad = conv->width > len ? conv->width - len : 0;
    if (!conv->left) putRepeated(out, ' ', pad);
    putText(out, text, size_t(len));
    if (conv->left) putRepeated(out, ' ', pad);
}

void putInteger(Output *out, const Conversion *conv, unsigned long magnitude, bool negative,
                char conversion) {
    // The digits are made from the last, back to front.
    char digits[24];
    char *end = digits + sizeof digits;
    char *first = end;
    bool zero = magnitude == 0;
    unsigned base = (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const char *set = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    while (magnitude != 0) {
        *--first = set[magnitude % base];
        magnitude /= base;
    }
    if (first == end && conv->precision != 0) *--first = '0';
    int32_t count = int32_t(end - first);

    char prefix[3];
    int32_t prefixLen = 0;
    if (conversion == 'd' || conversion == 'i') {
        if (negative)
            prefix[prefixLen++] = '-';
        else if (conv->plus)
            prefix[prefixLen++] = '+';
        else if (conv->space)
            prefix[prefixLen++] = ' ';
    } else if (base == 16 && conv->alternate && !zero) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = conversion;
    }

    int32_t zeros = conv->precision > count ? conv->precision - count : 0;
    int32_t total = prefixLen + zeros + count;
    int32_t pad = conv->width > total ? conv->width - total : 0;
    if (conv->zero && !conv->left && conv->precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!conv->left) putRepeated(out, ' ', pad);
    putText(out, prefix, size_t(prefixLen));
    putRepeated(out, '0', zeros);
    putText(out, first, size_t(count));
    if (conv->left) putRepeated(out, ' ', pad);
}

// Reads a conversion from just after its '%', taking a '*' width or
// precision from args; p is left on the conversion character.
Conversion readConversion(const char **p, va_list *args) {
    Conversion conv = {false, false, false, false, false, 0, -1, false, 0};
    for (;; (*p)++) {
        if (**p == '-')
            conv.left = true;
        else if (**p == '0')
            conv.zero = true;
        else if (**p == '+')
            conv.plus = true;
        else if (**p == ' ')
            conv.space = true;
        else if (**p == '#')
            conv.alternate = true;
        else
            break;
    }
    if (**p == '*') {
        (*p)++;
        int w = va_arg(*args, int);
        if (w < 0) {
            conv.left = true;
            w = w < -FIELD_LIMIT ? FIELD_LIMIT : -w;
        }
        conv.width = w > FIELD_LIMIT ? FIELD_LIMIT : w;
    } else {
        conv.width = readNumber(p);
    }
    if (**p == '.') {
        (*p)++;
        if (**p == '*') {
            (*p)++;
            int prec = va_arg(*args, int);
            conv.precision = prec < 0 ? -1 : (prec > FIELD_LIMIT ? FIELD_LIMIT : prec);
        } else {
            conv.precision = readNumber(p);
        }
    }
    if (**p == 'l') {
        conv.isLong = true;
        (*p)++;
    }
    conv.type = **p;
    return conv;
}

// Writes the conversion with its argument from args; false for a
// conversion character it does not know (nothing written, nothing taken).
bool putConversion(Output *out, const Conversion *conv, va_list *args) {
    switch (conv->type) {
    case 'd':
    case 'i': {
        long v = conv->isLong ? va_arg(*args, long) : long(va_arg(*args, int));
        unsigned long magnitude = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
        putInteger(out, conv, magnitude, v < 0, conv->type);
        return true;
    }
    case 'u':
    case 'x':
    case 'X': {
        unsigned long v =
            conv->isLong ? va_arg(*args, unsigned long) : (unsigned long)va_arg(*args, unsigned);
        putInteger(out, conv, v, false, conv->type);
        return true;
    }
    case 'c': {
        char c = char(va_arg(*args, int));
        putPadded(out, conv, &c, 1);
        return true;
    }
    case 's': {
        const char *s = va_arg(*args, const char *);
        if (!s) s = "(null)";
        size_t len = 0;
        if (conv->precision < 0) {
            len = strLength(s);
        } else {
            // The text need not be terminated within the precision.
            while (len < size_t(conv->precision) && s[len])
                len++;
        }
        putPadded(out, conv, s, int32_t(len));
        return true;
    }
    case '%':
        putText(out, "%", 1);
        return true;
    default:
        return false;
    }
}

// Writes the conversion that starts at the '%' at start, with what it
// takes from args. Returns where the format goes on after it, or null when
// the format ends inside it. Kept out of the loop over the format, whose
// pointers then stay in registers.
[[gnu::noinline]] const char *putConversionAt(Output *out, const char *start, va_list *args) {
    const char *p = start + 1;
    Conversion conv = readConversion(&p, args);
    if (putConversion(out, &conv, args)) return p + 1;
    // Not a conversion of ours: the text goes out as written.
    if (conv.type == 0) {
        putText(out, start, size_t(p - start));
        return nullptr;
    }
    putText(out, start, size_t(p + 1 - start));
    return p + 1;
}

} // namespace

int16_t formatTextV(char *buf, size_t size, const char *format, va_list args) {
    if (!buf || size == 0) return 0;
    Output out = {buf, size - 1, 0};
    if (out.room > size_t(FIELD_LIMIT)) out.room = size_t(FIELD_LIMIT);
    va_list ap;
    va_copy(ap, args);
    const char *p = format ? format : "";
    for (;;) {
        // The plain text up to the next conversion, in one copy. A character
        // above '%' (letters, digits, most signs) takes one comparison.
        const char *start = p;
        while (uint8_t(*p) > '%' || (*p != '%' && *p != 0))
            p++;
        if (p != start) putText(&out, start, size_t(p - start));
        if (!*p) break;
        if (p[1] == 's') {
            // A plain %s, the commonest conversion, has nothing to read.
            const char *s = va_arg(ap, const char *);
            if (!s) s = "(null)";
            putText(&out, s, strLength(s));
            p += 2;
            continue;
        }
        p = putConversionAt(&out, p, &ap);
        if (!p) break;
    }
    va_end(ap);
    buf[out.len] = 0;
    return int16_t(out.len);
}

int16_t formatText(char *buf, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int16_t n = formatTextV(buf, size, format, args);
    va_end(args);
    return n;
}
