/*
 * Keeps text as UTF-16 units next to a list of attribute runs, where a run stores its start and
 * ends where the next one begins. Lookups clamp the range, find the run by binary search and widen
 * or clip the result; enumeration and substrings build on that. Character edits go through
 * replace, which rebuilds the run list or hands over to appendRuns at the end of the text, and
 * attribute edits go through editAttributes, which splits, edits and merges. Both rely on and
 * restore the same state: the first run starts at 0, and neighbouring runs differ. A mutex guards
 * the associated objects, but not the text or runs.
 */
#include "platform/foundation/NSAttributedString.h"

#include <algorithm>

// Every caller gets the same instance, built once on first use, and its fields are writable.
// Setting one through this reference would change the style for all holders, so take a mutableCopy
// first.
Ref<NSParagraphStyle> NSParagraphStyle::defaultParagraphStyle() {
  static const Ref<NSParagraphStyle> style = std::make_shared<NSParagraphStyle>();
  return style;
}

// The base is built fresh instead of copied, so no NSObject state follows the settings. The fields
// are listed by hand: a new one must be added here and in operator==, or mutableCopy resets it to
// its default.
NSParagraphStyle::NSParagraphStyle(const NSParagraphStyle& o)
    : NSObject(),
      alignment(o.alignment),
      lineBreakMode(o.lineBreakMode),
      lineSpacing(o.lineSpacing),
      paragraphSpacing(o.paragraphSpacing),
      paragraphSpacingBefore(o.paragraphSpacingBefore),
      firstLineHeadIndent(o.firstLineHeadIndent),
      headIndent(o.headIndent),
      tailIndent(o.tailIndent),
      minimumLineHeight(o.minimumLineHeight),
      maximumLineHeight(o.maximumLineHeight),
      lineHeightMultiple(o.lineHeightMultiple),
      hyphenationFactor(o.hyphenationFactor) {}

// Compares settings, whereas attribute values holding a style compare by identity. Two equal
// styles in separate objects therefore still keep their runs apart.
bool NSParagraphStyle::operator==(const NSParagraphStyle& o) const {
  return alignment == o.alignment && lineBreakMode == o.lineBreakMode && lineSpacing == o.lineSpacing &&
         paragraphSpacing == o.paragraphSpacing && paragraphSpacingBefore == o.paragraphSpacingBefore &&
         firstLineHeadIndent == o.firstLineHeadIndent && headIndent == o.headIndent && tailIndent == o.tailIndent &&
         minimumLineHeight == o.minimumLineHeight &&
         maximumLineHeight == o.maximumLineHeight && lineHeightMultiple == o.lineHeightMultiple && hyphenationFactor == o.hyphenationFactor;
}

NSAttributedString::NSAttributedString(std::string_view utf8, NSAttributes attributes)
    : NSAttributedString(utf8ToUtf16Lossy(utf8), std::move(attributes)) {}

// Empty text gets no run, so the attributes passed with it are dropped and do not reach text added
// later. The test reads text_ because the parameter has been moved from.
NSAttributedString::NSAttributedString(std::u16string text, NSAttributes attributes) : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back({0, std::move(attributes)});
}

// The length is limited by what remains after the location, so location plus length is never
// computed and cannot overflow. With 10 units, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
NSRange NSAttributedString::clamped(NSRange range) const {
  const uint64_t n = text_.size();
  const uint64_t location = std::min(range.location, n);
  return {location, std::min(range.length, n - location)};
}

size_t NSAttributedString::runIndexAt(uint64_t index) const {
  // Finds the first run starting after the index, then steps back one. With starts 0, 4, 8, index
  // 4 finds the run at 8 and returns 1. Without runs the step back would wrap around, so callers
  // rule out empty text first.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), index, [](uint64_t i, const Run& r) { return i < r.start; });
  return static_cast<size_t>(it - runs_.begin()) - 1;
}

size_t NSAttributedString::splitAt(uint64_t index) {
  size_t run = runIndexAt(index);
  if (runs_[run].start == index) return run;
  // Both halves carry equal attributes until the caller edits them, which breaks the merged state
  // for a while; mergeAround has to follow. Run indexes after the split point move up by one.
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(run) + 1, Run{index, runs_[run].attributes});
  return run + 1;
}

void NSAttributedString::mergeAround(size_t first, size_t last) {
  // Also keeps the size minus one below from wrapping when there are no runs.
  if (runs_.size() < 2) return;
  // Each boundary from `last` down to `first` whose two runs agree goes away.
  const size_t low = std::max<size_t>(first, 1);
  // Going downwards means an erase shifts only runs whose boundaries have already been checked.
  for (size_t i = std::min(last, runs_.size() - 1); i >= low; --i) {
    if (runs_[i].attributes == runs_[i - 1].attributes) runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(i));
    if (i == low) break;
  }
}

NSAttributes NSAttributedString::attributesAtIndex(uint64_t index, NSRange* effectiveRange) const {
  if (index >= text_.size()) {
    if (effectiveRange) *effectiveRange = {text_.size(), 0};
    return {};
  }
  size_t run = runIndexAt(index);
  if (effectiveRange) *effectiveRange = {runs_[run].start, runEnd(run) - runs_[run].start};
  return runs_[run].attributes;
}

// The pointer returned points into the run list, so it must not be kept across a change to the
// string.
const NSAttributeValue* NSAttributedString::attributeAtIndex(const std::string& name, uint64_t index,
                                                             NSRange* effectiveRange) const {
  return attributeAtIndex(name, index, effectiveRange, {0, text_.size()});
}

const NSAttributeValue* NSAttributedString::attributeAtIndex(const std::string& name, uint64_t index,
                                                             NSRange* longestEffectiveRange, NSRange rangeLimit) const {
  if (index >= text_.size()) {
    if (longestEffectiveRange) *longestEffectiveRange = {text_.size(), 0};
    return nullptr;
  }
  const size_t run = runIndexAt(index);
  auto value = [&](size_t r) -> const NSAttributeValue* {
    auto it = runs_[r].attributes.find(name);
    return it == runs_[r].attributes.end() ? nullptr : &it->second;
  };
  const NSAttributeValue* found = value(run);
  rangeLimit = clamped(rangeLimit);
  // An index outside the limit still yields its value, but with an empty range.
  if (longestEffectiveRange && !rangeLimit.contains(index)) {
    *longestEffectiveRange = {index, 0};
  } else if (longestEffectiveRange) {
    // Absent on both sides counts as the same. Only this one attribute is compared, so the stretch
    // can cross runs that differ in others: with starts 0, 4, 8 and equal kerning in the first
    // two, index 5 reports {0, 8}.
    auto same = [&](size_t r) {
      const NSAttributeValue* v = value(r);
      return (v == nullptr) == (found == nullptr) && (v == nullptr || *v == *found);
    };
    // The walk stops at the limit, so asking run by run stays linear.
    size_t first = run, last = run;
    while (first > 0 && runs_[first].start > rangeLimit.location && same(first - 1)) --first;
    while (last + 1 < runs_.size() && runs_[last + 1].start < rangeLimit.end() && same(last + 1)) ++last;
    // The walk stops at whole runs, which may stick out of the limit on either side, so both ends
    // are cut to it.
    const uint64_t start = std::max(runs_[first].start, rangeLimit.location);
    const uint64_t end = std::min(runEnd(last), rangeLimit.end());
    *longestEffectiveRange = {start, end - start};
  }
  return found;
}

NSAttributes NSAttributedString::attributesAtIndex(uint64_t index, NSRange* longestEffectiveRange,
                                                   NSRange rangeLimit) const {
  NSRange run;
  NSAttributes attributes = attributesAtIndex(index, &run);
  if (longestEffectiveRange) {
    // Runs are kept merged, so a run is already the longest stretch.
    rangeLimit = clamped(rangeLimit);
    // A run {2, 6} under the limit {4, 10} gives start 4 and end 8, so {4, 4}.
    const uint64_t start = std::max(run.location, rangeLimit.location);
    const uint64_t end = std::min(run.end(), rangeLimit.end());
    *longestEffectiveRange = end > start ? NSRange{start, end - start} : NSRange{std::min<uint64_t>(index, text_.size()), 0};
  }
  return attributes;
}

Ref<NSObject> NSAttributedString::associatedObject(const void* key) const {
  std::lock_guard<std::mutex> lock(associationsMutex_);
  auto found = associations_.find(key);
  return found == associations_.end() ? nullptr : found->second;
}

void NSAttributedString::setAssociatedObject(const void* key, Ref<NSObject> object) {
  // Declared before the lock so that it is destroyed after the unlock. Releasing the old object
  // may run its destructor, and if that came back to this string's associations while the mutex
  // was held, it would deadlock.
  Ref<NSObject> previous;
  std::lock_guard<std::mutex> lock(associationsMutex_);
  if (object) {
    Ref<NSObject>& slot = associations_[key];
    previous = std::move(slot);
    slot = std::move(object);
  } else {
    auto found = associations_.find(key);
    if (found == associations_.end()) return;
    previous = std::move(found->second);
    associations_.erase(found);
  }
}

// Null covers an absent attribute, an index past the end and a value that is a number. The
// reference returned keeps the object alive even if the string changes later.
Ref<NSObject> NSAttributedString::objectAttributeAtIndex(const std::string& name, uint64_t index) const {
  const NSAttributeValue* value = attributeAtIndex(name, index);
  if (const Ref<NSObject>* object = value ? std::get_if<Ref<NSObject>>(value) : nullptr) return *object;
  return nullptr;
}

double NSAttributedString::numberAttributeAtIndex(const std::string& name, uint64_t index, double fallback) const {
  const NSAttributeValue* value = attributeAtIndex(name, index);
  if (const double* number = value ? std::get_if<double>(value) : nullptr) return *number;
  return fallback;
}

void NSAttributedString::enumerateAttributesInRange(
    NSRange range, const std::function<void(const NSAttributes&, NSRange, bool&)>& block) const {
  range = clamped(range);
  // An empty range may sit at the end of the text or in empty text, where runIndexAt has no run to
  // find.
  if (range.length == 0) return;
  bool stop = false;
  for (size_t run = runIndexAt(range.location); run < runs_.size() && runs_[run].start < range.end() && !stop; ++run) {
    const uint64_t start = std::max(runs_[run].start, range.location);
    const uint64_t end = std::min(runEnd(run), range.end());
    block(runs_[run].attributes, {start, end - start}, stop);
  }
}

void NSAttributedString::enumerateAttribute(
    const std::string& name, NSRange range,
    const std::function<void(const NSAttributeValue*, NSRange, bool&)>& block) const {
  range = clamped(range);
  bool stop = false;
  for (uint64_t index = range.location; index < range.end() && !stop;) {
    NSRange effective;
    const NSAttributeValue* value = attributeAtIndex(name, index, &effective);
    // The effective range is measured over the whole text, so it can reach past the requested
    // range. It always ends after the index, so the loop moves forward.
    const uint64_t end = std::min(effective.end(), range.end());
    block(value, {index, end - index}, stop);
    index = end;
  }
}

Ref<NSAttributedString> NSAttributedString::attributedSubstringFromRange(NSRange range) const {
  range = clamped(range);
  auto out = std::make_shared<NSAttributedString>();
  out->text_ = text_.substr(range.location, range.length);
  enumerateAttributesInRange(range, [&](const NSAttributes& attributes, NSRange part, bool&) {
    // Starts become relative to the substring: {3, 4} over runs at 0 and 5 gives parts at 3 and 5,
    // stored as 0 and 2. Neighbouring parts come from neighbouring runs, which already differ, so
    // no merge is needed.
    out->runs_.push_back({part.location - range.location, attributes});
  });
  return out;
}

// Comparing run by run is enough because merged runs give the same attributed text a single form.
bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const {
  if (text_ != other.text_ || runs_.size() != other.runs_.size()) return false;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i].start != other.runs_[i].start || runs_[i].attributes != other.runs_[i].attributes) return false;
  }
  return true;
}

// --- Mutable -----------------------------------------------------------------------

void NSMutableAttributedString::replace(NSRange range, std::u16string_view text, const std::vector<Run>* runs) {
  range = clamped(range);
  // Covers empty text too, so the rest can count on at least one run.
  if (range.length == 0 && range.location == text_.size()) {
    appendRuns(text, runs);
    return;
  }
  NSAttributes inherited;
  // Read before the text and runs change, while the indexes still fit.
  if (!text_.empty()) inherited = attributesAtIndex(range.length > 0 || range.location == 0 ? range.location
                                                                                            : range.location - 1);
  // Runs before, runs after (shifted), the new text's runs between.
  std::vector<Run> next;
  // The last extra slot is for a run cut in two by a range inside it.
  next.reserve(runs_.size() + (runs ? runs->size() : 1) + 1);
  for (size_t r = 0; r < runs_.size() && runs_[r].start < range.location; ++r) next.push_back(runs_[r]);
  // Signed, since the text may shrink. For 10 units with runs at 0 and 6, replacing {2, 3} by one
  // unit gives a shift of -2: the kept rest of the first run restarts at 3 and the second run
  // moves to 4.
  const int64_t shift = static_cast<int64_t>(text.size()) - static_cast<int64_t>(range.length);
  if (!text.empty()) {
    if (runs) {
      for (const Run& run : *runs) next.push_back({run.start + range.location, run.attributes});
    } else {
      next.push_back({range.location, inherited});
    }
  }
  if (range.end() < text_.size()) {
    // The run that holds the first kept character after the range starts there.
    size_t r = runIndexAt(range.end());
    next.push_back({range.location + text.size(), runs_[r].attributes});
    for (++r; r < runs_.size(); ++r) next.push_back({static_cast<uint64_t>(static_cast<int64_t>(runs_[r].start) + shift), runs_[r].attributes});
  }
  text_.replace(range.location, range.length, text);
  noteMutation();
  runs_.clear();
  // Leaving out a run equal to the one before it simply extends that one, as a run ends where the
  // next starts. Text that inherits its attributes melts back into its surroundings here.
  for (Run& run : next) {
    if (!runs_.empty() && runs_.back().attributes == run.attributes) continue;
    runs_.push_back(std::move(run));
  }
}

// Text built piece by piece grows at its end: only the new runs are added, so
// a string of many appended pieces is built in linear time.
void NSMutableAttributedString::appendRuns(std::u16string_view text, const std::vector<Run>* runs) {
  if (text.empty()) return;
  // Taken before the text grows. Appending runs at 0 and 3 to 4 units stores them at 4 and 7, and
  // the first is skipped if it matches the current last run.
  const uint64_t start = text_.size();
  if (!runs) {
    // New text continues the last run (or starts one without attributes).
    if (runs_.empty()) runs_.push_back({0, {}});
  } else {
    for (const Run& run : *runs) {
      if (!runs_.empty() && runs_.back().attributes == run.attributes) continue;
      runs_.push_back({run.start + start, run.attributes});
    }
  }
  text_.append(text);
  noteMutation();
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, std::string_view utf8) {
  replace(range, utf8ToUtf16Lossy(utf8), nullptr);
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const NSAttributedString& replacement) {
  // Inserting a string into itself needs a copy, because the text view and run list passed on
  // would otherwise belong to the string being changed.
  if (&replacement == this) {
    const NSAttributedString copy = replacement;
    replaceCharactersInRange(range, copy);
    return;
  }
  replace(range, replacement.utf16(), &runsOf(replacement));
}

void NSMutableAttributedString::deleteCharactersInRange(NSRange range) { replace(range, u"", nullptr); }

void NSMutableAttributedString::insertAttributedString(const NSAttributedString& string, uint64_t index) {
  replaceCharactersInRange({std::min<uint64_t>(index, length()), 0}, string);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& string) {
  replaceCharactersInRange({length(), 0}, string);
}

// Applies the edit to exactly the runs inside the range. An empty range returns early and does not
// raise the mutation count; any other range raises it, even if the edit changes nothing.
void NSMutableAttributedString::editAttributes(NSRange range, const std::function<void(NSAttributes&)>& edit) {
  range = clamped(range);
  if (range.length == 0) return;
  // The start is split first, since the second split inserts after it and leaves this index valid.
  // With runs at 0, 4, 8 in 10 units and range {2, 6}, the starts become 0, 2, 4, 8, first is 1
  // and last is 2.
  const size_t first = splitAt(range.location);
  const size_t last = range.end() < text_.size() ? splitAt(range.end()) - 1 : runs_.size() - 1;
  for (size_t r = first; r <= last; ++r) edit(runs_[r].attributes);
  // One past the last edited run, so that the boundary with the following run is checked as well.
  mergeAround(first, last + 1);
  noteMutation();
}

void NSMutableAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
  editAttributes(range, [&](NSAttributes& a) { a = attributes; });
}

void NSMutableAttributedString::addAttribute(const std::string& name, NSAttributeValue value, NSRange range) {
  // Copied and not moved, because the edit runs once for each run in the range.
  editAttributes(range, [&](NSAttributes& a) { a[name] = value; });
}

// Names already present are overwritten and the others stay, whereas setAttributes discards the
// whole previous set.
void NSMutableAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
  editAttributes(range, [&](NSAttributes& a) {
    for (const auto& [name, value] : attributes) a[name] = value;
  });
}

// Runs without the name are left as they are, and runs that differed only in it are merged
// afterwards.
void NSMutableAttributedString::removeAttribute(const std::string& name, NSRange range) {
  editAttributes(range, [&](NSAttributes& a) { a.erase(name); });
}
