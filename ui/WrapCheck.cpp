// The wrap check answers as Qt's own layout would, from the layout's own parts, which Qt keeps
// private: QTextEngine, which splits a line into items (script, direction, objects, and a cut
// every 4096 units) and shapes them into clusters, and QUnicodeTools::initCharAttributes, which
// gives each unit its line-break and white-space attributes by those items' scripts. No public
// API gives the same answer in linear time: QTextLayout tells where it breaks only by laying out
// lines, which takes time quadratic in a run's length, the very cost the check exists to avoid;
// and QTextBoundaryFinder breaks a string by rules that know nothing of the items (the script a
// Common character takes, Thai's word breaker, Korean's tailoring) or of the clusters that shaping
// makes, at which alone the layout may end a line.
#include "WrapCheck.h"

#include <QTextDocument>
#include <QTextOption>

#include <private/qtextengine_p.h>
#include <private/qunicodetools_p.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

// How far from where a stretch of the line cuts one of its items shaping may differ from the
// item's: as far as HarfBuzz looks for a ligature or a syllable, a few units.
constexpr qsizetype kShapingMargin = 64;

// Qt's layout of one line (a block of a document), as far as where it ends lines when it wraps at
// words. Qt itemizes the whole line and gives its units their attributes by the items, and both
// depend on text far away: the script a Common character takes, bidi levels, the word breaker of
// an item's script (Thai). Both are cheap. Shaping, most of a layout's cost, only tells which units
// share a cluster: a question shapes just the stretch of the line it needs, cut from its items,
// and trusts that only a margin away from where it cut an item. That a run is short is shown by
// shaping just around two breaks that close it in; that it is long, by shaping all of it.
class LineLayout {
 public:
  LineLayout(const QString& line, const QFont& font, const QTextOption& option)
      : line_(line), font_(font), option_(option), engine_(line, font) {
    engine_.option = option;
    engine_.itemize();
    PairRegionalIndicators();
  }

  qsizetype size() const { return line_.size(); }

  // Whether a line may break at the space `line[i]` (not a no-break space). The layout's attribute
  // of white space is the unit's own.
  bool BreakingSpace(qsizetype i) const {
    return line_[i].isSpace() && line_[i].decompositionTag() != QChar::NoBreak;
  }

  // Whether the run around `line[at]` is bound to be no longer than `limit`: the layout ends a run
  // at two of the breaks that the attributes allow nearest before and after it, that far apart.
  bool CutsKeepShort(qsizetype at, qsizetype limit) const {
    if (Attributes() == nullptr) return false;
    const qsizetype start = NearestCut(at, std::max<qsizetype>(0, at - limit) - 1, -1);
    return start >= 0 && NearestCut(at + 1, std::min(size(), start + limit) + 1, 1) >= 0;
  }

  // The run around `line[at]`; or, once it is certain to be longer than `limit`, a stretch of it
  // that is.
  TextRun RunAround(qsizetype at, qsizetype limit) const {
    // Out of memory: "one run" is the answer that is safe.
    if (Attributes() == nullptr) return {0, size()};
    // The attributes alone tell where the run likely ends: look that far and a margin beyond.
    qsizetype back = 0;
    while (back <= limit && at - back > 0 && !MayBreakAt(at - back)) ++back;
    qsizetype on = 1;
    while (on <= limit && at + on < size() && !MayBreakAt(at + on)) ++on;
    back += 2 * kShapingMargin;
    on += 2 * kShapingMargin;
    for (;;) {
      const Sighting sighting = Sight(at, StretchStart(std::max<qsizetype>(0, at - back)),
                                      StretchEnd(std::min(size(), at + on)));
      const TextRun& run = sighting.run;
      if ((sighting.startKnown && sighting.endKnown) || run.end - run.start > limit) return run;
      if (!sighting.startKnown) back *= 2;
      if (!sighting.endKnown) on *= 2;
    }
  }

  // Whether Qt's layout, wrapping the line at any of `lineWidths`, never ends once it reaches one
  // of the runs of spaces in [from, to), outside which no such run reaches. A stretch of nothing
  // but spaces, each a cluster of its own, is shaped only as far as a line's width from where
  // lines reach it; any other is shaped whole, for its clusters.
  bool SpaceRunNeverEnds(qsizetype from, qsizetype to,
                         const std::vector<QFixed>& lineWidths) const {
    if (OnlySpacesOfTheirOwn(from, to)) {
      const auto firstWider = [&](qsizetype at, QFixed lineWidth) {
        return FirstPastWidth(at, to, lineWidth);
      };
      return WeighedRunNeverEnds(
          from, to, lineWidths, [](qsizetype) { return true; }, firstWider);
    }
    const qsizetype stretchFrom = StretchStart(std::max<qsizetype>(0, from - 2 * kShapingMargin));
    const qsizetype stretchTo = StretchEnd(std::min(size(), to + kShapingMargin + 1));
    const Shaped shaped = Shape(stretchFrom, stretchTo);
    if (shaped.clusterStarts.empty()) return true;
    const auto startsACluster = [&](qsizetype i) {
      return i == stretchTo || shaped.clusterStarts[i - stretchFrom];
    };
    for (qsizetype start = from; start < to;) {
      if (!startsACluster(start) || !HangingSpace(start)) {
        ++start;
        continue;
      }
      // Where the spaces' clusters start, and the room they take from each on.
      std::vector<qsizetype> clusters;
      std::vector<QFixed> roomFrom;
      qsizetype end = start;
      while (end < stretchTo && HangingSpace(end)) {
        clusters.push_back(end);
        roomFrom.push_back(shaped.widths[end - stretchFrom]);
        while (!startsACluster(++end)) {
        }
      }
      clusters.push_back(end);
      roomFrom.push_back(0);
      for (std::size_t i = roomFrom.size() - 1; i-- > 0;) roomFrom[i] += roomFrom[i + 1];
      const auto firstWider = [&](qsizetype at, QFixed lineWidth) -> qsizetype {
        // The cluster `at` is in, and the first after it whose start the room up to passes.
        const auto cluster = std::upper_bound(clusters.begin(), clusters.end(), at) - 1;
        const QFixed room = roomFrom[cluster - clusters.begin()];
        const auto past = std::partition_point(
            cluster + 1, clusters.end(),
            [&](const qsizetype& c) { return room - roomFrom[&c - clusters.data()] <= lineWidth; });
        return past == clusters.end() ? -1 : *past;
      };
      if (WeighedRunNeverEnds(start, end, lineWidths, startsACluster, firstWider)) return true;
      start = end;
    }
    return false;
  }

  // Whether [from, to) holds nothing but spaces that hang, each a cluster of its own, and the
  // clusters before and after start where it does. Shaping joins nothing to a space but what
  // follows it, and nothing to what follows a stretch of units that may hang with spaces.
  bool OnlySpacesOfTheirOwn(qsizetype from, qsizetype to) const {
    // No space but a tab or a line separator is in an item that the layout takes apart.
    for (qsizetype i = from; i < to; ++i) {
      if (!BreakingSpace(i) || line_[i] == u'\t' || line_[i] == QChar::LineSeparator) return false;
    }
    const auto startsACluster = [this](qsizetype i) {
      if (i == 0 || i == size()) return true;
      const qsizetype stretchFrom = StretchStart(std::max<qsizetype>(0, i - 2 * kShapingMargin));
      const Shaped shaped =
          Shape(stretchFrom, StretchEnd(std::min(size(), i + kShapingMargin + 1)));
      return !shaped.clusterStarts.empty() && shaped.clusterStarts[i - stretchFrom];
    };
    return startsACluster(from) && startsACluster(to);
  }

  // The first unit past `at`, no further than `end`, before which the spaces from `at` on take
  // more room than `lineWidth`, each a cluster of its own; -1 if none is. Shapes a piece at a time.
  qsizetype FirstPastWidth(qsizetype at, qsizetype end, QFixed lineWidth) const {
    constexpr qsizetype kPiece = 1024;
    QFixed room;
    for (qsizetype piece = at; piece < end; piece += kPiece) {
      const qsizetype pieceEnd = std::min(end, piece + kPiece);
      const qsizetype stretchFrom =
          StretchStart(std::max<qsizetype>(0, piece - 2 * kShapingMargin));
      const Shaped shaped =
          Shape(stretchFrom, StretchEnd(std::min(size(), pieceEnd + kShapingMargin + 1)));
      if (shaped.widths.empty()) throw std::bad_alloc();
      for (qsizetype i = piece; i < pieceEnd; ++i) {
        room += shaped.widths[i - stretchFrom];
        if (room > lineWidth) return i + 1;
      }
    }
    return -1;
  }

  // Whether Qt's layout, wrapping the line at any of `lineWidths`, never ends once it reaches the
  // spaces in [start, end), clusters that start with a space at which a line may break, where
  // `startsACluster` tells where clusters start and `firstWider(at, lineWidth)` the first cluster
  // before which those from `at` on are wider than the line (-1 if none). The layout takes them as
  // spaces that hang after the line until other text follows; where it weighs them and finds them
  // wider than the line, the line ends, with their count cut to 16 bits. The next line starts
  // after as many as that count says, inside them: once it holds nothing and the count says none,
  // it is laid out again.
  template <class StartsACluster, class FirstWider>
  bool WeighedRunNeverEnds(qsizetype start, qsizetype end, const std::vector<QFixed>& lineWidths,
                           const StartsACluster& startsACluster,
                           const FirstWider& firstWider) const {
    // Qt before 6.5 weighs the spaces wherever one of its items ends among them and where they
    // end; later Qt only where text follows them.
    constexpr bool kWeighsAtEveryItem = QT_VERSION < QT_VERSION_CHECK(6, 5, 0);
    if ((!kWeighsAtEveryItem && (end == size() || !OrdinaryText(end))) ||
        end - start <= kMostSpacesToHang) {
      return false;
    }
    std::vector<qsizetype> weighings;
    if (kWeighsAtEveryItem) {
      const QScriptItemArray& items = engine_.layoutData->items;
      for (int item = engine_.findItem(static_cast<int>(start)) + 1;
           item < items.size() && items[item].position < end; ++item) {
        weighings.push_back(items[item].position);
      }
    }
    weighings.push_back(end);
    for (const QFixed lineWidth : lineWidths) {
      // Where a line reaches the spaces, and whether it holds anything yet; the first may.
      qsizetype at = start;
      bool lineHoldsText = true;
      for (;;) {
        // The first place the layout weighs the spaces from `at` on and finds them too wide.
        const qsizetype wider = firstWider(at, lineWidth);
        if (wider < 0) break;
        const auto weighing = std::lower_bound(weighings.begin(), weighings.end(), wider);
        if (weighing == weighings.end()) break;
        const auto counted = static_cast<unsigned short>(*weighing - at);
        if (counted == 0) {
          if (!lineHoldsText) return true;
          lineHoldsText = false;
          continue;
        }
        at += counted;
        if (at == end) break;
        // A line that starts inside a cluster takes the rest of it as text, unless it is a space.
        lineHoldsText = !startsACluster(at) && !BreakingSpace(at);
        if (!lineHoldsText) continue;
        while (!startsACluster(at)) ++at;
        if (at == end) break;
      }
    }
    return false;
  }

  // Whether the layout aligns tabs, and so takes them apart from spaces: where the option aligns
  // text horizontally.
  static bool TakesTabsApart(const QTextOption& option) {
    return (option.alignment() &
            (Qt::AlignLeft | Qt::AlignRight | Qt::AlignCenter | Qt::AlignJustify)) != 0;
  }

  // Whether the layout takes the cluster at `line[i]` as a space that may hang after a line: one at
  // which a line may break, in none of the items that the layout takes apart.
  bool HangingSpace(qsizetype i) const { return BreakingSpace(i) && !TakenApart(i); }

  // Whether the layout takes the cluster at `line[i]` as text: no such space, and in none of the
  // items it takes apart.
  bool OrdinaryText(qsizetype i) const { return !BreakingSpace(i) && !TakenApart(i); }

 private:
  // Whether `line[i]` is in an item that the layout takes apart from text and spaces: a line
  // separator, an object, or a tab that it aligns.
  bool TakenApart(qsizetype i) const {
    const auto flags =
        engine_.layoutData->items[engine_.findItem(static_cast<int>(i))].analysis.flags;
    return flags == QScriptAnalysis::LineOrParagraphSeparator || flags == QScriptAnalysis::Object ||
           (flags == QScriptAnalysis::Tab && TakesTabsApart(option_));
  }

  // What a stretch of the line shows of the run around a unit: the run, where its start and end
  // are known, and otherwise the part of it that is certain.
  struct Sighting {
    TextRun run;
    bool startKnown;
    bool endKnown;
  };

  // Whether the attributes allow a break before `line[i]`, where shaping may well start a cluster.
  bool MayBreakAt(qsizetype i) const {
    return (Attributes()[i].lineBreak && !PairedRegionalIndicator(i)) ||
           (BreakingSpace(i - 1) && !BreakingSpace(i)) ||
           line_[i - 1] == QChar::ObjectReplacementCharacter;
  }

  // Whether a regional indicator, half of a flag, starts at `line[i]`.
  bool RegionalIndicatorAt(qsizetype i) const {
    if (i + 1 >= size() || !line_[i].isHighSurrogate() || !line_[i + 1].isLowSurrogate())
      return false;
    const char32_t code = QChar::surrogateToUcs4(line_[i], line_[i + 1]);
    return code >= 0x1F1E6 && code <= 0x1F1FF;
  }

  // HarfBuzz joins a regional indicator to the one before it unless that one is joined to its own
  // predecessor, from the first of them in what it shapes: for the layout, the first of their run
  // inside the item, whose halves may be split between two items. Marked once for the line (when it
  // holds any), so that a question about a unit inside a long run costs no walk back to its start.
  // (Qt shapes the units of an item that fall back to different fonts apart; a font that has some
  // regional indicators has them all.)
  void PairRegionalIndicators() {
    const QScriptItemArray& items = engine_.layoutData->items;
    for (int item = 0; item < items.size(); ++item) {
      const qsizetype end = item + 1 < items.size() ? items[item + 1].position : size();
      bool joinsNext = false;
      for (qsizetype i = items[item].position; i < end;) {
        if (i + 1 < end && RegionalIndicatorAt(i)) {
          if (joinsNext) {
            if (pairedRegionalIndicators_.empty()) pairedRegionalIndicators_.resize(size());
            pairedRegionalIndicators_[i] = true;
          }
          joinsNext = !joinsNext;
          i += 2;
        } else {
          joinsNext = false;
          ++i;
        }
      }
    }
  }

  // Whether `line[i]` starts a regional indicator that the layout's shaping joins to the one
  // before.
  bool PairedRegionalIndicator(qsizetype i) const {
    return !pairedRegionalIndicators_.empty() && pairedRegionalIndicators_[i];
  }

  // Where a stretch that should start at `from` starts: never inside a surrogate pair, and never at
  // the second half of a flag, so that HarfBuzz pairs regional indicators as the layout's item
  // does.
  qsizetype StretchStart(qsizetype from) const {
    if (from > 0 && line_[from].isLowSurrogate() && line_[from - 1].isHighSurrogate()) --from;
    return PairedRegionalIndicator(from) ? from - 2 : from;
  }

  // Where a stretch that should end at `to` ends: never inside a surrogate pair.
  qsizetype StretchEnd(qsizetype to) const {
    return to < size() && line_[to].isLowSurrogate() && line_[to - 1].isHighSurrogate() ? to + 1
                                                                                        : to;
  }

  // The unit nearest to `from`, going by `step` up to `past`, at which the layout ends a run (no
  // run holds the units on either side of it), as shaping a stretch around it shows; or -1 if a few
  // of the breaks that the attributes allow there are not. The line's ends always end one.
  qsizetype NearestCut(qsizetype from, qsizetype past, qsizetype step) const {
    constexpr int kBreaksToShape = 4;
    int shaped = 0;
    for (qsizetype i = from; i != past && shaped < kBreaksToShape; i += step) {
      if (i == 0 || i == size()) return i;
      if (!MayBreakAt(i) && !BreakingSpace(i)) continue;
      ++shaped;
      if (CutAt(i)) return i;
    }
    return -1;
  }

  // Whether the layout ends a run at `line[i]`, by the rules Sight follows: a cluster starts there,
  // and it or the cluster before is a space, or a rule allows a break, or an object ends there.
  bool CutAt(qsizetype i) const {
    const qsizetype from = StretchStart(std::max<qsizetype>(0, i - 2 * kShapingMargin));
    const qsizetype to = StretchEnd(std::min(size(), i + kShapingMargin + 1));
    const std::vector<bool> clusterStarts = ClusterStarts(from, to);
    if (clusterStarts.empty()) return false;
    const qsizetype trustedFrom = from == 0 ? 0 : from + kShapingMargin;
    const qsizetype trustedTo = to == size() ? to : to - kShapingMargin;
    if (i > trustedTo || !clusterStarts[i - from]) return false;
    qsizetype cluster = i - 1;
    while (cluster > from && !clusterStarts[cluster - from]) --cluster;
    if (cluster < trustedFrom) return false;
    const QScriptItemArray& items = engine_.layoutData->items;
    const int item = engine_.findItem(static_cast<int>(i));
    const bool afterAnObject = items[item].position == i && item > 0 &&
                               items[item - 1].analysis.flags == QScriptAnalysis::Object;
    return BreakingSpace(i) || BreakingSpace(cluster) || Attributes()[i].lineBreak || afterAnObject;
  }

  // Whether each unit of [from, to) starts a cluster, as Qt's layout shapes the line's items;
  // empty if there was no memory to shape them.
  std::vector<bool> ClusterStarts(qsizetype from, qsizetype to) const {
    return Shape(from, to).clusterStarts;
  }

  // The clusters of [from, to), as Qt's layout shapes the line's items: whether each unit starts
  // one, and at a cluster's first unit the room it takes on a line, as the layout adds it up
  // (glyphs it does not print take none). Empty if there was no memory to shape them.
  struct Shaped {
    std::vector<bool> clusterStarts;
    std::vector<QFixed> widths;
  };
  Shaped Shape(qsizetype from, qsizetype to) const {
    const QScriptItemArray& lineItems = engine_.layoutData->items;
    QTextEngine stretch(line_.sliced(from, to - from), font_);
    stretch.option = option_;
    stretch.validate();
    if (!stretch.ensureSpace(static_cast<int>(to - from))) return {};
    QScriptItemArray& items = stretch.layoutData->items;
    for (int i = engine_.findItem(static_cast<int>(from));
         i < lineItems.size() && lineItems[i].position < to; ++i) {
      items.append(
          QScriptItem(static_cast<int>(std::max<qsizetype>(lineItems[i].position, from) - from),
                      lineItems[i].analysis));
    }
    for (int i = 0; i < items.size(); ++i) stretch.shape(i);
    const unsigned short* glyphs = stretch.layoutData->logClustersPtr;
    if (glyphs == nullptr || stretch.layoutData->layoutState == QTextEngine::LayoutFailed)
      return {};
    Shaped shaped{std::vector<bool>(static_cast<std::size_t>(to - from)),
                  std::vector<QFixed>(static_cast<std::size_t>(to - from))};
    std::vector<bool>& starts = shaped.clusterStarts;
    for (qsizetype i = 0; i < to - from; ++i) starts[i] = i == 0 || glyphs[i] != glyphs[i - 1];
    for (const QScriptItem& item : items) starts[item.position] = true;
    for (int i = 0; i < items.size(); ++i) {
      const QGlyphLayout itemGlyphs = stretch.shapedGlyphs(&items[i]);
      const int end = items[i].position + stretch.length(i);
      for (int unit = items[i].position; unit < end; ++unit) {
        if (!starts[unit]) continue;
        for (int glyph = glyphs[unit]; glyph < itemGlyphs.numGlyphs; ++glyph) {
          if (glyph > glyphs[unit] && itemGlyphs.attributes[glyph].clusterStart) break;
          if (!itemGlyphs.attributes[glyph].dontPrint)
            shaped.widths[unit] += itemGlyphs.advances[glyph];
        }
      }
    }
    return shaped;
  }

  // Qt's layout (QTextLine's) takes the text a cluster of shaped glyphs at a time. Clusters that
  // start with a space at which a line may break (not a no-break space) hang after the run before
  // them; a run starts after them, after an object replacement character, or where the Unicode
  // line breaking rules, as Qt tailors them for each script, allow a break (Korean only at spaces,
  // Thai between words). The clusters and the rules' verdicts here are the layout's own.
  Sighting Sight(qsizetype at, qsizetype from, qsizetype to) const {
    const std::vector<bool> clusterStarts = ClusterStarts(from, to);
    if (clusterStarts.empty()) return {{0, size()}, true, true};
    const qsizetype trustedFrom = from == 0 ? 0 : from + kShapingMargin;
    const qsizetype trustedTo = to == size() ? to : to - kShapingMargin;
    qsizetype firstTrusted = -1;  // the first cluster from trustedFrom on
    const auto certain = [&](TextRun run, bool startKnown, bool endKnown) {
      if (!startKnown) run.start = std::min(at, firstTrusted < 0 ? at : firstTrusted);
      return Sighting{run, startKnown, endKnown};
    };
    TextRun run{from, from};
    bool startKnown = from == 0;
    qsizetype cluster = from;
    int item = engine_.findItem(static_cast<int>(from));
    const QScriptItemArray& items = engine_.layoutData->items;
    for (qsizetype next = from + 1; next <= to; ++next) {
      bool afterAnObject = false;
      if (next < to) {
        if (!clusterStarts[next - from]) continue;
        if (item + 1 < items.size() && items[item + 1].position == next) {
          afterAnObject = items[item++].analysis.flags == QScriptAnalysis::Object;
        }
      }
      if (next > trustedTo) return certain(run, startKnown, false);
      if (firstTrusted < 0 && cluster >= trustedFrom) firstTrusted = cluster;
      const bool space = BreakingSpace(cluster);
      // Spaces end the run around `at`: a run starts after them, however long they are.
      if (space && cluster > at && cluster >= trustedFrom) return certain(run, startKnown, true);
      if (!space) run.end = next;
      if (next < to && !BreakingSpace(next) &&
          (space || afterAnObject || Attributes()[next].lineBreak)) {
        const bool known = cluster >= trustedFrom;
        if (at < next) return certain(run, startKnown, known);
        run = {next, next};
        startKnown = known;
      }
      cluster = next;
    }
    return certain(run, startKnown, true);
  }

  const QString& line_;
  const QFont& font_;
  const QTextOption& option_;
  QTextEngine engine_;
  // Each unit's attributes of line breaking, as the layout asks for them, made at the first
  // question that needs them; null where there was no memory for them.
  const QCharAttributes* Attributes() const {
    if (!attributesMade_) {
      attributesMade_ = true;
      const QScriptItemArray& items = engine_.layoutData->items;
      std::vector<QUnicodeTools::ScriptItem> scripts;
      scripts.reserve(static_cast<std::size_t>(items.size()));
      for (const QScriptItem& item : items) {
        scripts.push_back({item.position, QChar::Script(item.analysis.script)});
      }
      // As QTextEngine::attributes() makes them, without its room for glyphs.
      attributes_.reset(new (std::nothrow) QCharAttributes[static_cast<std::size_t>(size()) + 1]);
      if (attributes_ == nullptr) return nullptr;
      QUnicodeTools::initCharAttributes(
          line_, scripts.data(), static_cast<qsizetype>(scripts.size()), attributes_.get(),
          QUnicodeTools::CharAttributeOptions(
              QUnicodeTools::GraphemeBreaks | QUnicodeTools::LineBreaks |
              QUnicodeTools::WhiteSpaces | QUnicodeTools::HangulLineBreakTailoring));
    }
    return attributes_.get();
  }

  mutable bool attributesMade_ = false;
  mutable std::unique_ptr<QCharAttributes[]> attributes_;
  std::vector<bool> pairedRegionalIndicators_;  // empty where the line holds none
};

// A character that HarfBuzz shapes into a cluster of its own when a space stands next to it: none
// that joins the character before it (a mark, a joiner, half of a pair, the am of Thai and Lao,
// which shaping splits into a mark for the character before and a vowel), and no space.
bool StandsAlone(char32_t code) {
  if (code == u'\u0E33' || code == u'\u0EB3') return false;
  switch (QChar::category(code)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
      return true;
    default:
      return false;
  }
}

// Whether Qt's layout may end a line at `line[i]`, whatever the rest of the line. After a space
// between two characters that stand alone, the space is a cluster of its own, and Qt breaks after
// such a cluster whatever the rules of line breaking and the text around say. Between two Chinese
// characters, each a cluster of its own, those rules allow a break in any text around.
bool CertainBreakAt(const QString& line, qsizetype i) {
  const auto chinese = [](QChar unit) {
    return (unit >= u'\u4E00' && unit <= u'\u9FFF') || (unit >= u'\u3400' && unit <= u'\u4DBF');
  };
  return i >= 2 && ((line[i - 1] == u' ' && StandsAlone(line[i].unicode()) &&
                     StandsAlone(line[i - 2].unicode())) ||
                    (chinese(line[i - 1]) && chinese(line[i])));
}

// Whether the run around `at` is bound to be short: Qt may end a line before it and after it no
// further apart than kLongestRunToWrapAtWords.
bool CertainBreaksKeepShort(const QString& line, qsizetype at) {
  const qsizetype from = std::max<qsizetype>(0, at - kLongestRunToWrapAtWords);
  qsizetype start = at;
  while (start > from && !CertainBreakAt(line, start)) --start;
  if (start > 0 && !CertainBreakAt(line, start)) return false;
  const qsizetype to = std::min(line.size(), start + kLongestRunToWrapAtWords);
  for (qsizetype end = at + 1; end <= to; ++end) {
    if (end == line.size() || CertainBreakAt(line, end)) return true;
  }
  return false;
}

// Whether the line holds a run longer than kLongestRunToWrapAtWords. Such a run covers one of every
// kLongestRunToWrapAtWords-th units, so looking at the runs around those is enough; and only at
// those that are no spaces, which only end a run. Most text has certain breaks around each that
// keep its runs short; the rest is laid out as Qt lays out the line.
bool LineHasLongUnbreakableRun(const QString& line, const QFont& font, const QTextOption& option) {
  if (line.size() <= kLongestRunToWrapAtWords) return false;
  try {
    std::vector<qsizetype> unsettled;
    for (qsizetype at = 0; at < line.size(); at += kLongestRunToWrapAtWords) {
      if (!CertainBreaksKeepShort(line, at)) unsettled.push_back(at);
    }
    if (unsettled.empty()) return false;
    const LineLayout layout(line, font, option);
    for (const qsizetype at : unsettled) {
      if (layout.BreakingSpace(at) || layout.CutsKeepShort(at, kLongestRunToWrapAtWords)) continue;
      const TextRun run = layout.RunAround(at, kLongestRunToWrapAtWords);
      if (run.end - run.start > kLongestRunToWrapAtWords) return true;
    }
    return false;
  } catch (const std::bad_alloc&) {
    return true;  // out of memory: wrapping anywhere is the answer that is safe
  }
}

// The units at which a document starts a new block, each of which Qt lays out on its own. A text
// holds no other but '\n' unless it comes from elsewhere than a box.
bool EndsALine(QChar unit) {
  return unit == u'\n' || unit == u'\r' || unit == QChar::ParagraphSeparator ||
         unit == QTextBeginningOfFrame || unit == QTextEndOfFrame;
}

// Whether `unit` is a space at which a line may break and which the layout may hang after a line:
// any such space but a tab where the layout aligns tabs.
bool MayHangAsSpace(QChar unit, bool tabsHang) {
  return unit.isSpace() && unit.decompositionTag() != QChar::NoBreak && (tabsHang || unit != u'\t');
}

// How many units from `line[i]` on may belong to a cluster that starts with a space that hangs:
// those of such a space, of anything after a joiner, or of a character that shaping may join to
// the one before it (no pictograph, which only a joiner joins); none for any other.
qsizetype UnitsThatMayHangWithSpaces(const QString& line, qsizetype i, bool tabsHang) {
  const QChar unit = line[i];
  if (unit.isSpace()) return MayHangAsSpace(unit, tabsHang) ? 1 : 0;
  const bool pair = unit.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate();
  const char32_t code = pair ? QChar::surrogateToUcs4(unit, line[i + 1]) : unit.unicode();
  const bool afterAJoiner = i > 0 && line[i - 1] == u'\u200D';
  if (!afterAJoiner && (StandsAlone(code) || QChar::category(code) == QChar::Symbol_Other)) {
    return 0;
  }
  return pair ? 2 : 1;
}

// Whether a line holds a run of spaces that Qt's layout never gets past. Such a run lies in a
// stretch of units that may hang with spaces from a space on, longer than the spaces the layout
// can count; the layout shapes only those.
bool LineHasSpaceRunTooLongToWrap(const QString& line, const QFont& font, const QTextOption& option,
                                  const std::vector<QFixed>& lineWidths) {
  const bool tabsHang = !LineLayout::TakesTabsApart(option);
  try {
    std::optional<LineLayout> layout;
    for (qsizetype start = 0; start < line.size();) {
      if (!MayHangAsSpace(line[start], tabsHang)) {
        ++start;
        continue;
      }
      qsizetype end = start;
      for (qsizetype units;
           end < line.size() && (units = UnitsThatMayHangWithSpaces(line, end, tabsHang));) {
        end += units;
      }
      if (end - start > kMostSpacesToHang) {
        if (!layout) layout.emplace(line, font, option);
        if (layout->SpaceRunNeverEnds(start, end, lineWidths)) return true;
      }
      start = end;
    }
    return false;
  } catch (const std::bad_alloc&) {
    return true;  // out of memory: not wrapping is the answer that is safe
  }
}

// Whether a line of `text` (a stretch between the units at which a document starts a new block)
// longer than `shortest` units has what `has` looks for.
template <class Has>
bool AnyLineLongerThan(const QString& text, qsizetype shortest, const Has& has) {
  // '\n' ends most lines, and is found fastest.
  const auto longLineHasOne = [&](qsizetype start, qsizetype end) {
    for (qsizetype i = start; i <= end; ++i) {
      if (i < end && !EndsALine(text[i])) continue;
      if (i - start > shortest &&
          has(start == 0 && i == text.size() ? text : text.sliced(start, i - start))) {
        return true;
      }
      start = i + 1;
    }
    return false;
  };
  for (qsizetype start = 0; start <= text.size();) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    if (end - start > shortest && longLineHasOne(start, end)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

TextRun UnbreakableRunAround(const QString& text, const QFont& font, qsizetype at) {
  const QTextOption option;
  return LineLayout(text, font, option).RunAround(at, text.size());
}

bool HasLongUnbreakableRun(const QString& text, const QFont& font, const QTextOption& option) {
  return AnyLineLongerThan(text, kLongestRunToWrapAtWords, [&](const QString& line) {
    return LineHasLongUnbreakableRun(line, font, option);
  });
}

bool HasSpaceRunTooLongToWrap(const QString& text, const QFont& font, const QTextOption& option,
                              const QList<qreal>& lineWidths) {
  // As the layout takes a line's width.
  std::vector<QFixed> widths;
  for (const qreal width : lineWidths) {
    widths.push_back(QFixed::fromReal(qBound(0.0, width, qreal(QFIXED_MAX))));
  }
  return AnyLineLongerThan(text, kMostSpacesToHang, [&](const QString& line) {
    return LineHasSpaceRunTooLongToWrap(line, font, option, widths);
  });
}
