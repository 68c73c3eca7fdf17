/*
 * Keeps UTF-8 text together with a list of style runs that count characters, not bytes. Text
 * enters through append and appendPlaceholder, which update the text, the length and the runs
 * together; joining and cutting strings go through the same two, so their results keep the runs in
 * order and without gaps. Lookups translate between character and byte positions by scanning the
 * text from its start.
 */
#include "screens/richtext/ZLAttributedString.h"

#include <algorithm>

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx. In "é" (C3 A9) only A9 matches, so counting
// the other bytes counts characters.
bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t countCharacters(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(static_cast<unsigned char>(c)); }));
}

}  // namespace

ZLAttributedString::ZLAttributedString(std::string text, const ZLTextStyle& style) { append(text, style); }

void ZLAttributedString::append(const std::string& text, const ZLTextStyle& style) {
    const std::size_t added = countCharacters(text);
    if (added == 0) return;
    if (!mRuns.empty() && !mRuns.back().placeholder && mRuns.back().style == style) {
        mRuns.back().length += added;
    } else {
        // The old mLength is the new run's first character, so the length must grow only after
        // this.
        mRuns.push_back(ZLTextRun{mLength, added, style, std::nullopt});
    }
    mText += text;
    mLength += added;
}

void ZLAttributedString::appendPlaceholder(const ZLRunDelegate& box, const ZLTextStyle& style) {
    // Two placeholders in a row stay separate runs even when equal, because each reserves its own
    // box.
    mRuns.push_back(ZLTextRun{mLength, 1, style, box});
    mText += '\n';
    mLength += 1;
}

void ZLAttributedString::append(const ZLAttributedString& other) {
    // Rebuilding run by run shifts the locations to this text's end and lets equal styles merge at
    // the seam: "ab" and "cd" in one style become one run of 4.
    for (const auto& run : other.mRuns) {
        const std::size_t from = other.byteOffset(run.location);
        const std::string piece = other.mText.substr(from, other.byteOffset(run.location + run.length) - from);
        if (run.placeholder) {
            appendPlaceholder(*run.placeholder, run.style);
        } else {
            append(piece, run.style);
        }
    }
}

std::size_t ZLAttributedString::byteOffset(std::size_t location) const {
    if (location >= mLength) return mText.size();
    std::size_t seen = 0;
    for (std::size_t i = 0; i < mText.size(); ++i) {
        // For "éa", position 1 gives byte 2, as the second byte of "é" is passed over.
        if (isContinuationByte(static_cast<unsigned char>(mText[i]))) continue;
        if (seen == location) return i;
        ++seen;
    }
    return mText.size();
}

std::size_t ZLAttributedString::locationOfByte(std::size_t byte) const {
    byte = std::min(byte, mText.size());
    std::size_t seen = 0;
    for (std::size_t i = 0; i < byte; ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(mText[i]))) ++seen;
    }
    // A byte inside a character belongs to that character, whose start was counted.
    if (byte < mText.size() && isContinuationByte(static_cast<unsigned char>(mText[byte])) && seen > 0) --seen;
    return seen;
}

const ZLTextRun* ZLAttributedString::runAt(std::size_t location) const {
    // Finds the first run that starts after the location, then steps back one. With runs of 3 and
    // 2 characters, location 3 gives the second run and location 5 gives nullptr. This relies on
    // the runs being sorted by location.
    auto it = std::upper_bound(mRuns.begin(), mRuns.end(), location,
                               [](std::size_t at, const ZLTextRun& run) { return at < run.location; });
    if (it == mRuns.begin()) return nullptr;
    --it;
    return location < it->location + it->length ? &*it : nullptr;
}

ZLAttributedString ZLAttributedString::substring(std::size_t location, std::size_t length) const {
    ZLAttributedString out;
    // Capping the length at mLength first keeps a huge length, meaning "to the end", from
    // overflowing the sum.
    const std::size_t end = std::min(mLength, location + std::min(length, mLength));
    for (const auto& run : mRuns) {
        // Cuts each run to the wanted range: with runs [0, 3) and [3, 5), substring(2, 2) takes
        // [2, 3) and [3, 4), placed at 0 and 1 in the result.
        const std::size_t from = std::max(run.location, location);
        const std::size_t to = std::min(run.location + run.length, end);
        if (from >= to) continue;
        if (run.placeholder) {
            out.appendPlaceholder(*run.placeholder, run.style);
        } else {
            const std::size_t a = byteOffset(from);
            out.append(mText.substr(a, byteOffset(to) - a), run.style);
        }
    }
    return out;
}
