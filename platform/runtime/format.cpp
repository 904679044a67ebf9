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

void put(Output *out, char c) {
    if (out->len < out->room) out->buf[out->len++] = c;
}

void putRepeated(Output *out, char c, int32_t n) {
    for (int32_t i = 0; i < n && out->len < out->room; i++)
        out->buf[out->len++] = c;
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

// Copies len characters of text, as many as there is room for, in one
// loop: the texts and plain characters of a format are most of its output.
void putText(Output *out, const char *text, size_t len) {
    size_t room = out->room - out->len;
    if (len > room) len = room;
    char *to = out->buf + out->len;
    for (size_t i = 0; i < len; i++)
        to[i] = text[i];
    out->len += len;
}

void putPadded(Output *out, const Conversion *conv, const char *text, int32_t len) {
    int32_t pad = conv->width > len ? conv->width - len : 0;
    if (!conv->left) putRepeated(out, ' ', pad);
    putText(out, text, size_t(len));
    if (conv->left) putRepeated(out, ' ', pad);
}

void putInteger(Output *out, const Conversion *conv, unsigned long magnitude, bool negative,
                char conversion) {
    char digits[24];
    int32_t count = 0;
    bool zero = magnitude == 0;
    unsigned base = (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const char *set = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    while (magnitude != 0) {
        digits[count++] = set[magnitude % base];
        magnitude /= base;
    }
    if (count == 0 && conv->precision != 0) digits[count++] = '0';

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
    for (int32_t i = 0; i < prefixLen; i++)
        put(out, prefix[i]);
    putRepeated(out, '0', zeros);
    while (count > 0)
        put(out, digits[--count]);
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
        int32_t len = 0;
        while (s[len] && (conv->precision < 0 || len < conv->precision))
            len++;
        putPadded(out, conv, s, len);
        return true;
    }
    case '%':
        put(out, '%');
        return true;
    default:
        return false;
    }
}

} // namespace

int16_t formatTextV(char *buf, size_t size, const char *format, va_list args) {
    if (!buf || size == 0) return 0;
    Output out = {buf, size - 1, 0};
    if (out.room > size_t(FIELD_LIMIT)) out.room = size_t(FIELD_LIMIT);
    va_list ap;
    va_copy(ap, args);
    const char *p = format ? format : "";
    while (*p) {
        if (*p != '%') {
            const char *start = p;
            while (*p && *p != '%')
                p++;
            putText(&out, start, size_t(p - start));
            continue;
        }
        const char *start = p++;
        Conversion conv = readConversion(&p, &ap);
        if (!putConversion(&out, &conv, &ap)) {
            // Not a conversion of ours: the text goes out as written. A
            // format that ends inside the conversion ends here too.
            for (const char *q = start; q < p; q++)
                put(&out, *q);
            if (conv.type == 0) break;
            put(&out, conv.type);
        }
        p++;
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
