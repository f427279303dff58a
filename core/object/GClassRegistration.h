#pragma once
// Registration of persistable classes with the class factory, and the
// boilerplate every persistable class carries.
//
// A class registers when the library that holds it is loaded and removes
// itself when the library is unloaded: its source defines one
// GClassRegistration at namespace scope. The factory is created on first
// use, so this works whatever order the library's static objects are
// initialised in.
//
// Usage, for a class derived from GObject whose id is GClassId::Name:
//
//   // Name.h
//   class Name : public Base {
//       GOBJECT_DECLARE(Name)
//   public:
//       ...
//   };
//
//   // Name.cpp
//   GOBJECT_DEFINE(Name)
//
// GOBJECT_DECLARE leaves the access at `public`. It declares, and
// GOBJECT_DEFINE defines: newSpecies (a default-constructed object), copy
// (the copy constructor), isA and its static twin classIsA, isKindOf from
// the class table, the factory's creator createForFactory, addToFactory and
// removeFromFactory (the registration on demand), and the two restore
// operators from RWvistream and RWFile into a pointer to the class.
// GOBJECT_DEFINE also defines the registration object and checks at
// compile time that the table has a row with the class's name and id.
// GCOLLECTABLE_DECLARE / GCOLLECTABLE_DEFINE give the same minus isKindOf
// and the restore operators, for persistable classes that are not GObjects.

#include "GClassIds.h"
#include "GObject.h"
#include "RWCollectable.h"
#include "RWFactory.h"

#include <cstddef>
#include <typeinfo>

class RWFile;
class RWvistream;

class GClassRegistration {
public:
    /// Registers `creator` under `id` and under `name`. When another class
    /// already holds `id`, that class keeps it and this one is reachable by
    /// its name only.
    GClassRegistration(RWuserCreator creator, RWClassID id, const char* name);
    /// Removes the class by id (only while the id is registered under this
    /// class's name) and then by name.
    ~GClassRegistration();
    GClassRegistration(const GClassRegistration&) = delete;
    GClassRegistration& operator=(const GClassRegistration&) = delete;

    /// The same registration and removal on demand.
    static void add(RWuserCreator creator, RWClassID id, const char* name);
    static void remove(RWClassID id, const char* name);

    /// Reads one polymorphic record whose object the caller will own (see
    /// GObject::restoreChild) and hands it out when it is a `T`; an object
    /// of another class is dropped (GObject::dropRestored, so a later
    /// reference to it in the same restore gives null) and the result is null.
    template <typename T> static T* restoreAs(RWvistream& s);
    template <typename T> static T* restoreAs(RWFile& f);

private:
    static GObject* restoreOwned(RWvistream& s);
    static GObject* restoreOwned(RWFile& f);
    template <typename T, typename In> static T* narrow(In& in, std::size_t mark, GObject* obj);

    RWClassID id_;
    const char* name_;
};

template <typename T, typename In> T* GClassRegistration::narrow(In& in, std::size_t mark, GObject* obj)
{
    if (!obj)
        return nullptr;
    // Nearly every member read back is of the class asked for: comparing
    // type identities settles that, where a dynamic_cast walks the class
    // hierarchy comparing names across libraries.
    if constexpr (requires { static_cast<T*>(obj); })
        if (typeid(*obj) == typeid(T))
            return static_cast<T*>(obj);
    T* typed = dynamic_cast<T*>(obj);
    if (!typed)
        GObject::dropRestored(in, mark, obj);
    return typed;
}

template <typename T> T* GClassRegistration::restoreAs(RWvistream& s)
{
    const std::size_t mark = RWCollectable::restoreMark(s);
    return narrow<T>(s, mark, restoreOwned(s));
}

template <typename T> T* GClassRegistration::restoreAs(RWFile& f)
{
    const std::size_t mark = RWCollectable::restoreMark(f);
    return narrow<T>(f, mark, restoreOwned(f));
}

// The factory protocol alone, for persistable classes that are not
// GObjects (the disk store's records): newSpecies, copy, isA and classIsA,
// the creator, registration on demand and the registration object.
#define GCOLLECTABLE_DECLARE(ClassName)                                                                      \
public:                                                                                                      \
    RWCollectable* newSpecies() const override;                                                              \
    RWCollectable* copy() const override;                                                                    \
    RWClassID isA() const override;                                                                          \
    static constexpr RWClassID classIsA() noexcept                                                           \
    {                                                                                                        \
        return GClassId::ClassName;                                                                          \
    }                                                                                                        \
    static RWCollectable* createForFactory();                                                                \
    static void addToFactory();                                                                              \
    static void removeFromFactory();

#define GCOLLECTABLE_DEFINE(ClassName)                                                                       \
    static_assert(GClassTable::hasClass(GClassId::ClassName, #ClassName),                                    \
                  "the class table has no row for " #ClassName);                                             \
    RWCollectable* ClassName::newSpecies() const                                                             \
    {                                                                                                        \
        return new ClassName;                                                                                \
    }                                                                                                        \
    RWCollectable* ClassName::copy() const                                                                   \
    {                                                                                                        \
        return new ClassName(*this);                                                                         \
    }                                                                                                        \
    RWClassID ClassName::isA() const                                                                         \
    {                                                                                                        \
        return GClassId::ClassName;                                                                          \
    }                                                                                                        \
    RWCollectable* ClassName::createForFactory()                                                             \
    {                                                                                                        \
        return new ClassName;                                                                                \
    }                                                                                                        \
    void ClassName::addToFactory()                                                                           \
    {                                                                                                        \
        GClassRegistration::add(&ClassName::createForFactory, GClassId::ClassName, #ClassName);              \
    }                                                                                                        \
    void ClassName::removeFromFactory()                                                                      \
    {                                                                                                        \
        GClassRegistration::remove(GClassId::ClassName, #ClassName);                                         \
    }                                                                                                        \
    namespace {                                                                                              \
    const GClassRegistration registrationOf##ClassName(&ClassName::createForFactory, GClassId::ClassName,    \
                                                       #ClassName);                                          \
    }

#define GOBJECT_DECLARE(ClassName)                                                                           \
    GCOLLECTABLE_DECLARE(ClassName)                                                                          \
    int isKindOf(RWClassID id) const override;                                                               \
    friend RWvistream& operator>>(RWvistream& s, ClassName*& p);                                             \
    friend RWFile& operator>>(RWFile& f, ClassName*& p);

#define GOBJECT_DEFINE(ClassName)                                                                            \
    GCOLLECTABLE_DEFINE(ClassName)                                                                           \
    int ClassName::isKindOf(RWClassID id) const                                                              \
    {                                                                                                        \
        return GClassTable::isKindOf(GClassId::ClassName, id);                                               \
    }                                                                                                        \
    RWvistream& operator>>(RWvistream& s, ClassName*& p)                                                     \
    {                                                                                                        \
        p = GClassRegistration::restoreAs<ClassName>(s);                                                     \
        return s;                                                                                            \
    }                                                                                                        \
    RWFile& operator>>(RWFile& f, ClassName*& p)                                                             \
    {                                                                                                        \
        p = GClassRegistration::restoreAs<ClassName>(f);                                                     \
        return f;                                                                                            \
    }
