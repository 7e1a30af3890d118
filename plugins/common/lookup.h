// Table lookup shared by the model families: key search, direct indexing,
// the "mode" and variant texts, and the bounded error messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin.h"

namespace plugin {

// Key column of a table: row i's key is base[i * stride] (float or double rows).
class KeyColumn {
public:
    KeyColumn(const float *base, std::ptrdiff_t stride, int rows)
        : f_(base), d_(nullptr), stride_(stride), rows_(rows) {}
    KeyColumn(const double *base, std::ptrdiff_t stride, int rows)
        : f_(nullptr), d_(base), stride_(stride), rows_(rows) {}

    int rows() const { return rows_; }
    double operator[](int i) const { return f_ ? double(f_[i * stride_]) : d_[i * stride_]; }

private:
    const float *f_;
    const double *d_;
    std::ptrdiff_t stride_;
    int rows_;
};

struct SearchResult {
    int row;    // the found row, or the nearest one
    bool found; // the search met the key within its tolerance
    int lo;     // final bounds; when not found, lo is the upper and hi the
    int hi;     // lower neighbour (either may lie outside [first, last])
};

// Binary search over rows first..last. A key counts as met when
// |key - value| < tolerance, where tolerance is |value| * relTol + absTol.
// Not met: the nearest row, a tie going to the smaller key.
SearchResult binarySearch(const KeyColumn &keys, int first, int last, double value, double relTol,
                          double absTol);

// Row index trunc(value * scale - offset), limited to 0..maxIndex (NaN gives 0).
int directIndex(double value, double scale, double offset, int maxIndex);

// Text of a property value; a missing text reads as empty.
const char *propertyText(const PropertyValue *properties, int index);

// True when the "mode" text asks for an error on missing values.
bool modeIsError(const PropertyValue *properties, int modeIndex);

// Index of the first text in `options` equal to `text`; -1 when none matches;
// `count - 1` (the fallback) when the host gives no text at all.
int chooseVariant(const char *text, const char *const *options, int count);

// Reports through the host's error slot that `text` of property `name` is none of the
// `options` (listed in this order).
void reportUnknownOption(void *component, const char *name, const char *text, const char *const *options,
                         int count);

// How a member writes "value doesn't exist" messages.
struct MessageFormat {
    const char *head;   // printf text taking the nearest key, then keys 0..headRows-1
    int headRows;       // table keys written by the head (1 to 3)
    double scale;       // key -> printed unit
    const char *small;  // each further key below `threshold` (in printed units)
    const char *large;  // each further key from `threshold` on
    float threshold;
};

// Builds the message into buf (size bytes, always NUL-terminated, truncated
// when the table would not fit).
void formatMissingValue(char *buf, std::size_t size, const MessageFormat &format,
                        const KeyColumn &keys, double nearestKey);

// Formats the message into a buffer of PLUGIN_MESSAGE_SIZE bytes and hands it
// to the host's error slot.
void reportMissingValue(void *component, const MessageFormat &format, const KeyColumn &keys,
                        double nearestKey);

// Reported by calcNoise when the state block names no row (no successful calcModel).
extern const char *const kNoiseBeforeModel;

} // namespace plugin
