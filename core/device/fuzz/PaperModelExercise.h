#pragma once
// Restores a stored paper-model object from arbitrary bytes in each stream
// format, the way a printer configuration is restored, and uses what came
// back as its readers do: the pool searches, the device's variants and
// iterator, the form-to-tray lookups, a deep copy and a new store whose
// size must equal recursiveStoreSize. Shared by the fuzz target and the
// regression tests.

#include "FuzzStreamFormats.h"
#include "GFormToTrayDatabase.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GMediaPoolIterator.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GTray.h"
#include "RWbostream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

namespace paperfuzz {

/// False when a restored object stored a size other than the bytes written.
inline bool exercise(GObject& object)
{
    if (auto* pool = dynamic_cast<GMediaPool*>(&object)) {
        std::unique_ptr<GMediaPoolIterator> it(pool->select(0, 600, GPoint(0, 0), GPoint(32767, 32767)));
        while (it->advance())
            (void)it->medium()->farMargins();
        (void)pool->findBySizeCode(17384, 0, 600);
    }
    if (auto* device = dynamic_cast<GPaperHandlingDevice*>(&object)) {
        std::vector<std::uint16_t> ids;
        device->ids(ids);
        for (std::uint16_t id : ids)
            device->select(id);
        (void)device->minEntryCount();
        (void)device->selectedEntryCount();
        std::unique_ptr<GObjectIterator> it(device->newIterator());
        while ((*it)())
            if (auto* tray = dynamic_cast<GTray*>(it->key()))
                (void)tray->setLevel(50, 1);
        if (!ids.empty())
            delete device->removeVariant(ids.front());
    }
    if (auto* db = dynamic_cast<GFormToTrayDatabase*>(&object)) {
        (void)db->hasAssignments();
        (void)db->mediaTypeForForm(1);
        db->assign(1, 2, 3);
    }
    std::unique_ptr<GObject> copy(object.deepCopy());
    std::ostringstream os;
    RWbostream out(os);
    out << &object;
    return os.str().size() == object.recursiveStoreSize();
}

/// Restores one record from `data` in each stream format and exercises it.
inline bool restoreAndExercise(const std::uint8_t* data, std::size_t size)
{
    bool sizesHold = true;
    fuzzstreams::forEachFormat(data, size, [&sizesHold](RWvistream& in) {
        RWCollectable* raw = nullptr;
        in >> raw;
        std::unique_ptr<RWCollectable> restored(raw);
        if (auto* object = dynamic_cast<GObject*>(restored.get()))
            sizesHold = exercise(*object) && sizesHold;
    });
    return sizesHold;
}

} // namespace paperfuzz
