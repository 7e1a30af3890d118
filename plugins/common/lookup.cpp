/*
 * Turns a requested value into a table row and words the error when no row fits. binarySearch
 * needs ascending keys and returns the nearest row along with its neighbours, so a caller can
 * pick, interpolate or refuse; directIndex computes the row without a search. Both report
 * functions fill a stack buffer and pass it to dllPrintError, which is null until the host writes
 * it.
 */
#include "lookup.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace plugin {

SearchResult binarySearch(const KeyColumn &keys, int first, int last, double value, double relTol,
                          double absTol)
{
    const double tol = std::fabs(value) * relTol + absTol;
    int lo = first;
    int hi = last;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const double key = keys[mid];
        // The comparison is strict: with both tolerances zero even an equal key is not met and
        // comes back only as the nearest row.
        if (std::fabs(key - value) < tol)
            return {mid, true, lo, hi};
        if (value <= key)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    int row;
    // A bound that left the range must not index the keys, so the ends are settled first. Between
    // keys 10 and 20, value 15 compares 5 > 5 and keeps hi, the row of 10.
    if (hi < first)
        row = first;
    else if (lo > last)
        row = last;
    else
        row = (value - keys[hi]) > (keys[lo] - value) ? lo : hi;
    return {row, false, lo, hi};
}

int directIndex(double value, double scale, double offset, int maxIndex)
{
    const double x = value * scale - offset;
    if (!(x >= 0.0)) // negative or NaN
        return 0;
    // Limit before converting, because casting a double beyond the range of int is undefined.
    if (x >= double(maxIndex))
        return maxIndex;
    return int(x);
}

const char *const kNoiseBeforeModel = "Noise was requested before the model of this component was built.";

const char *propertyText(const PropertyValue *properties, int index)
{
    const char *text = properties[index].value;
    return text ? text : "";
}

bool modeIsError(const PropertyValue *properties, int modeIndex)
{
    // Only the first character counts, and case matters; an empty text yields its NUL and so means
    // no error.
    return propertyText(properties, modeIndex)[0] == 'e';
}

int chooseVariant(const char *text, const char *const *options, int count)
{
    // A host that gives no text gets the fallback; a text outside the list is refused
    // (it used to take the fallback table and still named the part by that text).
    if (!text)
        return count - 1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(text, options[i]) == 0)
            return i;
    return -1;
}

void reportUnknownOption(void *component, const char *name, const char *text, const char *const *options,
                         int count)
{
    char message[PLUGIN_MESSAGE_SIZE];
    std::size_t len = 0;
    auto add = [&](const char *s) {
        for (; *s && len + 1 < sizeof message; ++s)
            message[len++] = *s;
    };
    add(name);
    add("=");
    add(text ? text : "");
    add(" is not a value of this series; possible values: ");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            add(", ");
        add(options[i]);
    }
    message[len] = '\0';
    dllPrintError(component, message);
}

namespace {

// Appends with snprintf semantics; stops writing once the buffer is full.
struct Appender {
    char *buf;
    std::size_t size;
    std::size_t len = 0;

    template <typename... Args>
    void add(const char *fmt, Args... args)
    {
        if (len + 1 >= size)
            return;
        const int n = std::snprintf(buf + len, size - len, fmt, args...);
        if (n < 0)
            return;
        // snprintf returns the length it wanted: with size 16, len 10 and n 8, len becomes 15 and
        // later calls return early.
        len = (std::size_t(n) >= size - len) ? size - 1 : len + std::size_t(n);
    }
};

} // namespace

void formatMissingValue(char *buf, std::size_t size, const MessageFormat &format,
                        const KeyColumn &keys, double nearestKey)
{
    if (size == 0)
        return;
    // With size 1 the appender writes nothing, so this terminator is the whole result.
    buf[0] = '\0';
    Appender out{buf, size};
    const int rows = keys.rows();
    double head[3] = {0.0, 0.0, 0.0};
    const int headRows = format.headRows < rows ? format.headRows : rows;
    for (int i = 0; i < headRows && i < 3; ++i)
        head[i] = keys[i] * format.scale;
    // Surplus arguments are ignored by printf when the head names fewer keys.
    out.add(format.head, nearestKey * format.scale, head[0], head[1], head[2]);
    // Starts after the keys the head has already written.
    for (int i = headRows; i < rows; ++i) {
        const double v = keys[i] * format.scale;
        out.add(v < double(format.threshold) ? format.small : format.large, v);
    }
}

void reportMissingValue(void *component, const MessageFormat &format, const KeyColumn &keys,
                        double nearestKey)
{
    char message[PLUGIN_MESSAGE_SIZE];
    formatMissingValue(message, sizeof message, format, keys, nearestKey);
    dllPrintError(component, message);
}

} // namespace plugin
