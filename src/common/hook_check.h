#pragma once
// Which entries of a hook table are empty. An entry that the program's
// wiring forgot stays empty and is only noticed when something calls it, so
// each table can list its entries by name, and the composition's test asks
// every table the program fills for the empty ones.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <initializer_list>

struct HookEntry {
    const char *name;
    bool set;
};

// The names of the entries that are not set, in the order given.
inline QStringList MissingHooks(std::initializer_list<HookEntry> entries)
{
    QStringList missing;
    for (const HookEntry &e : entries) {
        if (!e.set)
            missing << QString::fromLatin1(e.name);
    }
    return missing;
}

// A table made only of std::function members holds `count` of them. Each
// table's list asserts it, so that a new member cannot be left out of it.
template <typename Table> constexpr bool HoldsHooks(std::size_t count)
{
    return sizeof(Table) == count * sizeof(std::function<void()>);
}

// One entry of a table: its member's name and whether it is set.
#define VONLIRA_HOOK(member) (HookEntry{#member, static_cast<bool>(member)})
