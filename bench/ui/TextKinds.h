// Kinds of text that make Qt's layout split a line into many items or shaping runs: changes of
// script, of direction or of font, tabs, marks and pairs that shape together. The memory and time
// benchmarks of the result box measure each.
#pragma once

#include <QString>

// Each kind of text repeats its pattern, here written in UTF-16 escapes: `times` over, then
// `after`, each line after its `lead`.
struct Kind {
  const char* label;
  const char16_t* pattern;
  const char16_t* lead = u"";
  int times = 1;
  const char16_t* after = u"";
};
inline constexpr Kind kKinds[] = {
    {"Latin", u"x"},
    {"Latin words", u"word "},
    {"Chinese", u"\u4E2D"},
    {"Latin, Chinese", u"a\u4E2D"},
    {"Latin, Hebrew", u"a\u05E9"},
    {"Latin, Arabic", u"a\u0628"},
    {"Latin, Arabic digits", u"a\u0661"},
    {"Hebrew, Arabic digits", u"\u05E9\u0661"},
    {"Latin, Cyrillic, Greek", u"a\u0431\u03B2"},
    {"Latin, Korean words", u"a\uD55C "},
    {"Latin, kana", u"a\u3042"},
    {"Latin, Thai", u"a\u0E01"},
    {"Thai", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},
    {"tabs", u"a\t"},
    {"tabs only", u"\t"},
    {"tab, Hebrew", u"\t\u05E9"},
    {"combining marks", u"a\u0301"},
    {"stacked marks", u"a\u0301\u0302\u0303\u0304"},
    {"surrogate pairs", u"\U0001D400"},
    {"Latin, surrogate pairs", u"a\U0001D400"},
    {"Latin, emoji", u"a\U0001F600"},
    {"emoji, skin tone", u"\U0001F44D\U0001F3FD"},
    {"emoji, joined", u"\U0001F469\u200D\U0001F4BB"},
    {"Latin, no-break space", u"a\u00A0"},
    {"Latin, narrow no-break", u"a\u202F"},
    {"Latin, word joiner", u"a\u2060"},
    {"Latin, soft hyphen", u"a\u00AD"},
    {"Latin, mark RTL", u"a\u200F"},
    {"embeddings RTL, LTR", u"\u202Ba\u202Ab\u202C\u202C"},
    {"isolates RTL", u"\u2067a\u2069"},
    {"object replacement", u"a\uFFFC"},
    {"Latin, private use", u"a\uE000"},
    {"Latin, unassigned", u"a\U000E0080"},
    {"wide ligature", u"\uFDFD"},
    {"Thai, Hebrew", u"\u0E01\u05E9"},
    {"Latin, Thai, Hebrew", u"a\u0E01\u05E9"},
    {"Thai, tabs", u"\u0E01\t"},
    {"Latin, Thai, tabs", u"a\u0E01\t"},
    {"Thai, Arabic digits", u"\u0E01\u0661"},
    {"marks only", u"\u0301"},
    {"Thai, Lao", u"\u0E01\u0E81"},
    {"Thai, Khmer", u"\u0E01\u1780"},
    {"Thai, Myanmar", u"\u0E01\u1000"},
    {"Devanagari, Arabic digits", u"\u0915\u0661"},
    {"Khmer, Arabic digits", u"\u1780\u0661"},
    {"Thai with marks, digits", u"\u0E01\u0E31\u0661"},
    {"Arabic digits, Latin, Hebrew", u"\u0661a\u05E9"},
    // Flags, each two regional indicators that HarfBuzz pairs from the first in an item or a run of
    // them: the layout's items of 4096 units then pair them from either half, or from between a
    // half's surrogates, which the rules of line breaking may not agree with.
    {"flags", u"\U0001F1F0\U0001F1F7"},
    {"a, then flags", u"\U0001F1F0\U0001F1F7", u"a"},
    {"ab, then flags", u"\U0001F1F0\U0001F1F7", u"ab"},
    {"abc, then flags", u"\U0001F1F0\U0001F1F7", u"abc"},
    {"flag, space", u"\U0001F1F0\U0001F1F7 "},
    {"runs of flags across items", u"\U0001F1F0\U0001F1F7", u"", 1000, u" "},
    {"Chinese, runs of flags", u"\U0001F1F0\U0001F1F7", u"", 1000, u" \u4E2D"},
    // Runs of spaces longer than Qt's layout counts, before text: Qt 6.5 and later never end
    // wrapping them, and the boxes do not wrap.
    {"runs of spaces", u" ", u"", 70000, u"a"},
    {"runs of en spaces, emoji", u"\u2002", u"", 66667, u"\U0001F600"},
    {"spaces, form feeds", u"\f", u"", 61440, u"    a"},
};

// `units` units of a kind of text, in lines of `lineLength` units, or on one line if it is 0.
inline QString KindText(const Kind& kind, qsizetype units, qsizetype lineLength) {
  const QString pattern =
      QString::fromUtf16(kind.pattern).repeated(kind.times) + QString::fromUtf16(kind.after);
  const auto line = [&](qsizetype length) {
    const QString lead = QString::fromUtf16(kind.lead);
    return (lead + pattern.repeated(length / pattern.size() + 1)).left(length);
  };
  if (lineLength == 0) return line(units);
  return (line(lineLength - 1) + u'\n').repeated(units / lineLength).chopped(1);
}
