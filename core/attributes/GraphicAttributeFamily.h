#pragma once
// What every graphic attribute, paint and clip class shares beyond the
// factory protocol of GOBJECT_DECLARE: the five stored-form operations
// forwarded to one pair of templates, the one-visit accept, and the typed
// "same class" test that opens every equality.
//
// A class that uses GGRAPHIC_STORED_FORM declares the stored-form overrides
// and must define, in its source:
//   template <typename Out> void saveParts(Out&) const;  // base, version, fields
//   template <typename In> void restoreParts(In&);       // same order
//   std::uint32_t binaryStoreSize() const;
// and then GSTORED_FORM_DEFINE(Class) to forward both stream kinds.

#include "GObject.h"
#include "GStoredFields.h"

#include <cstdint>
#include <tuple>

class GPeripheral;
class RWFile;
class RWvistream;
class RWvostream;

#define GGRAPHIC_STORED_FORM                                                                                 \
public:                                                                                                      \
    std::uint32_t binaryStoreSize() const override;                                                          \
    /** A version word other than 1 stops the restore before this class's fields. */                         \
    GSTORED_FORM

/// accept: the one visit operation reserved for the class; 0 for a null peripheral.
#define GGRAPHIC_ACCEPT_DEFINE(ClassName, visit)                                                             \
    std::int16_t ClassName::accept(GPeripheral* peripheral)                                                  \
    {                                                                                                        \
        return peripheral ? peripheral->visit(this) : std::int16_t{0};                                       \
    }

namespace gfamily {

/// `other` as a `T` when it has the class id of `self`; else null.
template <typename T> const T* sameClass(const GObject* self, const GObject* other)
{
    if (!other || other->isA() != self->isA())
        return nullptr;
    // A class id of the class table names one class, and `self`, a `T`, has it.
    if (GClassTable::indexOf(other->isA()) >= 0)
        return static_cast<const T*>(other);
    return dynamic_cast<const T*>(other);
}

/// Writes each value in turn.
template <typename Out, typename... T> void put(Out& out, const T&... values)
{
    (gstored::put(out, values), ...);
}

/// Reads each value in turn into a temporary and stores them only when all
/// were read, so damaged input leaves the fields as they were.
template <typename In, typename... T> bool get(In& in, T&... values)
{
    auto temporaries = std::make_tuple(values...);
    const bool ok = std::apply([&in](auto&... t) { return (gstored::get(in, t) && ...); }, temporaries);
    if (ok)
        std::tie(values...) = temporaries;
    return ok;
}

} // namespace gfamily
