/*
 * Holds object pointers in a map ordered by id and moves them to and from files and streams.
 * Saving writes a count, then the id and record of the chosen entries, and restoring reads the
 * same form back. Restored and absorbed values both go through enter, which lets the callback
 * settle a conflict and hands back the value that lost, so that its caller can dispose of it.
 */
#include "GIdDictionary.h"

#include "GObject.h"
#include "GStoredFields.h"
#include "RWByteOrder.h"

#include <utility>
#include <algorithm>
#include <vector>

GIdDictionary::GIdDictionary(ConflictCallback callback) noexcept : callback_(callback) {}

GIdDictionary::~GIdDictionary() = default;

int GIdDictionary::insert(std::uint32_t id, GObject* value)
{
    return tree_.emplace(id, value).second ? 1 : 0;
}

GObject* GIdDictionary::remove(std::uint32_t id)
{
    auto it = tree_.find(id);
    if (it == tree_.end())
        return nullptr;
    GObject* value = it->second;
    tree_.erase(it);
    return value;
}

GObject* GIdDictionary::find(std::uint32_t id) const
{
    auto it = tree_.find(id);
    return it == tree_.end() ? nullptr : it->second;
}

int GIdDictionary::contains(std::uint32_t id) const
{
    return tree_.count(id) ? 1 : 0;
}

std::uint32_t GIdDictionary::ids(std::uint32_t*& out) const
{
    out = nullptr;
    if (tree_.empty())
        return 0;
    const std::vector<std::uint32_t> all = ids();
    out = new std::uint32_t[all.size()];
    std::copy(all.begin(), all.end(), out);
    return rwbytes::clampTo<std::uint32_t>(all.size());
}

std::vector<std::uint32_t> GIdDictionary::ids() const
{
    std::vector<std::uint32_t> out;
    out.reserve(tree_.size());
    for (const auto& [id, value] : tree_)
        out.push_back(id);
    return out;
}

template <typename Out> int GIdDictionary::saveTo(Out& out, SaveFilter filter, void* userData) const
{
    // The count precedes the entries, so the filter is asked about the whole map before the first
    // entry is written. Its answers to filterCount and filterBefore must agree for a value: with 5
    // counted and 4 written, restoreFrom would still look for a fifth entry.
    std::uint32_t count = 0;
    for (const auto& [id, value] : tree_)
        if (!filter || filter(value, filterCount, userData) == 1)
            ++count;
    gstored::put(out, count);
    if (count == 0)
        return 1;
    for (const auto& [id, value] : tree_) {
        if (filter && filter(value, filterBefore, userData) != 1)
            continue;
        gstored::put(out, id);
        out << static_cast<const RWCollectable*>(value);
        if (filter)
            filter(value, filterAfter, userData);
    }
    return 1;
}

int GIdDictionary::save(RWFile& f, SaveFilter filter, void* userData) const
{
    if (!gstored::good(f))
        return 0;
    // RWFile errors are sticky: once one write fails nothing more is written.
    saveTo(f, filter, userData);
    return gstored::good(f) ? 1 : 0;
}

int GIdDictionary::save(RWvostream& s, SaveFilter filter, void* userData) const
{
    return saveTo(s, filter, userData);
}

GObject* GIdDictionary::enter(std::uint32_t id, GObject* value)
{
    auto it = tree_.find(id);
    if (it == tree_.end()) {
        tree_.emplace(id, value);
        if (callback_)
            callback_(value, nullptr, inserted);
        return nullptr;
    }
    // Without a callback the new value wins. A refusal returns `value` itself, which is how
    // restoreFrom tells it from a replaced one.
    if (callback_ && callback_(value, it->second, conflict) != 1)
        return value;
    return std::exchange(it->second, value);
}

void GIdDictionary::absorb(GIdDictionary& from, std::vector<GObject*>& dropped)
{
    auto entries = std::move(from.tree_);
    // A moved-from map has unspecified content, so it is cleared explicitly.
    from.tree_.clear();
    for (const auto& [id, value] : entries)
        if (GObject* letGo = enter(id, value))
            dropped.push_back(letGo);
}

template <typename In> int GIdDictionary::restoreFrom(In& in)
{
    std::uint32_t count = 0;
    // Each entry takes at least an id and a null record.
    if (!gstored::get(in, count) || !gstored::fits(in, count, 4 + RWCollectable::nilStoreSize))
        return 0;
    int result = 1;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint32_t id = 0;
        if (!gstored::get(in, id))
            return 0;
        // Taken before the object is read, because dropRestored needs it both after a failed read
        // and after a refusal by enter.
        const std::size_t mark = RWCollectable::restoreMark(in);
        GObject* object = GObject::restoreChild(in, GObject::Holding::owned);
        if (!gstored::good(in)) {
            GObject::dropRestored(in, mark, object);
            return 0;
        }
        if (!object) {
            // The input is still good here, so reading goes on with the next id and only the
            // result records the skipped entry.
            result = 0;
            continue;
        }
        // A refused object came from this input and goes back through dropRestored with its mark.
        // A replaced one is simply deleted, and deleting null, when nothing was let go of, does
        // nothing.
        GObject* letGo = enter(id, object);
        if (letGo == object)
            GObject::dropRestored(in, mark, object);
        else
            delete letGo;
    }
    return result;
}

int GIdDictionary::restore(RWFile& f)
{
    return restoreFrom(f);
}

int GIdDictionary::restore(RWvistream& s)
{
    return restoreFrom(s);
}

void GIdDictionary::purge()
{
    if (!callback_)
        return;
    // The ids are collected first because erasing an entry inside the loop would invalidate the
    // iterator it stands on.
    std::vector<std::uint32_t> chosen;
    for (const auto& [id, value] : tree_)
        if (callback_(nullptr, value, purgeQuery) == 1)
            chosen.push_back(id);
    for (std::uint32_t id : chosen)
        delete remove(id);
}
