#pragma once

#include <QChar>
#include <QStringView>

// Fixed forms of dates, times and numbers read by hand: a regular expression would load and compile PCRE2 (about
// half a megabyte resident) for what a window that only logs in and lists its folders reads.
namespace KestrelApp::TextDigits {

inline bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads ASCII digits at `pos`, as many as there are up to `most`, and moves past them. False when there were fewer
// than `least`.
inline bool read(QStringView text, qsizetype& pos, int least, int most, int& value)
{
    int count = 0;
    value = 0;
    while (count < most && pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++count;
    }
    return count >= least;
}

// Moves past `c` when it stands at `pos`.
inline bool skip(QStringView text, qsizetype& pos, QChar c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace KestrelApp::TextDigits
