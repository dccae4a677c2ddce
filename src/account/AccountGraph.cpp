/*
 * Turns an account record into the object graph of its save file and back. Building defines a
 * class and adds an object for each part that is present, links the objects by reference and fills
 * members by position, so those positions must agree with the member lists here and with the slots
 * the codec patches. Reading looks members up by name and lets the readers of nested objects share
 * one error string. The upgrades are read last, once the rest has proved free of faults, and a
 * fault anywhere gives an error instead of a record.
 */
#include "account/AccountCodec.h"

#include <string>

#include "platform/nrbf/Graph.h"

namespace game {

namespace nrbf = eng::nrbf;
using nrbf::PrimitiveType;
using nrbf::TypeRef;
using nrbf::Value;

namespace {

// Macros, because adjacent string literals join at compile time and string_view constants do not;
// the static_assert below keeps this copy equal to kGameLibrary.
#define DUEL_GAME_LIB "DuelGame, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"
#define DUEL_CORLIB "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089"
#define DUEL_MAP_ARGS "[[UpgradeType, " DUEL_GAME_LIB "],[System.Int32, " DUEL_CORLIB "]]"

constexpr std::string_view kDictionary = "System.Collections.Generic.Dictionary`2" DUEL_MAP_ARGS;
// Reading accepts a dictionary by this prefix, whatever its type arguments say, so a file that
// names another library version still matches; writing uses the full name above.
constexpr std::string_view kDictionaryPrefix = "System.Collections.Generic.Dictionary`2[";
constexpr std::string_view kComparer = "System.Collections.Generic.EnumEqualityComparer`1[[UpgradeType, " DUEL_GAME_LIB "]]";
constexpr std::string_view kPair = "System.Collections.Generic.KeyValuePair`2" DUEL_MAP_ARGS;
constexpr std::string_view kPairArray = "System.Collections.Generic.KeyValuePair`2" DUEL_MAP_ARGS "[]";
static_assert(kGameLibrary == DUEL_GAME_LIB);

const TypeRef kInt = TypeRef::Prim(PrimitiveType::Int32);
const TypeRef kBool = TypeRef::Prim(PrimitiveType::Boolean);

// The bucket count of the platform's hash map after `count` first inserts: 3, then the next
// size on the prime table at or above twice the old one.
int32_t HashSize(size_t count) {
    static constexpr int32_t kPrimes[] = {3,    7,    11,   17,   23,   29,   37,   47,   59,   71,   89,   107,
                                          131,  163,  197,  239,  293,  353,  431,  521,  631,  761,  919,  1103,
                                          1327, 1597, 1931, 2333, 2801, 3371, 4049, 4861, 5839, 7013, 8419, 10103};
    // An empty map has no buckets; the growth below would otherwise start it at 3.
    if (count == 0) return 0;
    int32_t size = 3;
    while (static_cast<size_t>(size) < count) {
        // For 3 entries the size stays 3. For 4 it wants 6 and takes 7; for 8 it goes from 3 to 7,
        // then wants 14 and takes 17.
        int32_t want = size * 2;
        int32_t next = 0;
        for (int32_t p : kPrimes) {
            if (p >= want) {
                next = p;
                break;
            }
        }
        size = next ? next : want + 1;  // beyond the table; the upgrade map never gets there
    }
    return size;
}

// Says what a value really is, for the fault messages: null, the primitive's type, the class name,
// or a string or an array. A reference must be a valid index into the graph's objects.
std::string Describe(const nrbf::Graph& g, const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Primitive: return nrbf::ToString(v.type);
        case Value::Kind::Ref:
            if (g.IsClass(v.ref)) return std::string(g.ClassOf(v.ref).name);
            return g.objects[v.ref].kind == nrbf::ObjectKind::String ? "a string" : "an array";
    }
    return "?";
}

// Reads the members of one class object by name, keeping the first fault.
class Fields {
public:
    // Keeps references to the graph and to the caller's error string, so both must outlive the
    // reader. Readers of nested objects are given the same string, and so the first fault of the
    // whole record wins.
    Fields(const nrbf::Graph& g, uint32_t object, std::string_view owner, std::string& error)
        : g_(g), object_(object), owner_(owner), error_(error) {}

    // Members are asked for in their usual order, so the next position is tried first.
    const Value* Get(std::string_view name) {
        // The position moves on after a miss as well, so a missing member leaves it one too high
        // for those that follow; it is only a hint beside the name.
        const Value* v = g_.FindMember(object_, name, next_++);
        if (!v) Fail(std::string(name) + " is missing");
        return v;
    }
    int32_t Int(std::string_view name) {
        const Value* v = Get(name);
        // The 0 only lets the caller read on. The fault is already noted, and AccountFromGraph
        // returns it instead of the record.
        if (!v) return 0;
        if (!v->Is(PrimitiveType::Int32)) {
            Fail(std::string(name) + " is " + Describe(g_, *v) + ", not an Int32");
            return 0;
        }
        return v->AsInt32();
    }
    bool Bool(std::string_view name) {
        const Value* v = Get(name);
        if (!v) return false;
        if (!v->Is(PrimitiveType::Boolean)) {
            Fail(std::string(name) + " is " + Describe(g_, *v) + ", not a Boolean");
            return false;
        }
        return v->AsBool();
    }
    // The object a member refers to: kNone for null (or a fault), else a class object whose
    // name passes `accept`.
    template <class Accept>
    uint32_t Object(std::string_view name, std::string_view expected, Accept accept) {
        const Value* v = Get(name);
        // A missing member and a null both give kNone, but only the missing one has left a fault,
        // so the caller has to look at the error string to tell them apart.
        if (!v || v->IsNull()) return nrbf::kNone;
        // The order matters: ref means an object only when the value is a reference, and only a
        // class object has a class name to test.
        if (!v->IsRef() || !g_.IsClass(v->ref) || !accept(g_.ClassOf(v->ref).name)) {
            Fail(std::string(name) + " is " + Describe(g_, *v) + ", not " + std::string(expected));
            return nrbf::kNone;
        }
        return v->ref;
    }
    uint32_t Object(std::string_view name, std::string_view className) {
        // The exact name serves both as the test and as the expected type in the message.
        return Object(name, className, [&](std::string_view n) { return n == className; });
    }
    void Fail(const std::string& message) {
        // Later faults are dropped. The owner goes in front, giving for example "Level.Health is
        // missing".
        if (error_.empty()) error_ = std::string(owner_) + "." + message;
    }

private:
    const nrbf::Graph& g_;
    uint32_t object_;
    std::string_view owner_;
    std::string& error_;
    uint32_t next_ = 0;
};

bool ReadUpgrades(const nrbf::Graph& g, uint32_t map, UpgradeMap& out, std::string& error) {
    // An empty map is written without its pair array.
    const Value* pairs = g.FindMember(map, "KeyValuePairs", 3);
    // A null array is taken as empty too. The version is left to the caller.
    if (!pairs || pairs->IsNull()) return true;
    if (!pairs->IsRef() || g.objects[pairs->ref].kind != nrbf::ObjectKind::Array) {
        // The faults here are assigned outright, not through Fields, which relies on the caller
        // having stopped at any earlier fault.
        error = "Upgrades.KeyValuePairs is " + Describe(g, *pairs) + ", not an array";
        return false;
    }
    // The array's order becomes the map's order, since insert appends. On a fault, out keeps the
    // pairs read so far, and the caller discards the whole record.
    for (const Value& pair : g.ValuesOf(pairs->ref)) {
        if (!pair.IsRef() || !g.IsClass(pair.ref)) {
            error = "an Upgrades pair is " + Describe(g, pair) + ", not a key and value";
            return false;
        }
        const Value* key = g.FindMember(pair.ref, "key", 0);
        const Value* value = g.FindMember(pair.ref, "value", 1);
        if (!key || !value) {
            error = "an Upgrades pair lacks its key or value";
            return false;
        }
        // The key is a boxed UpgradeType whose one member is its number.
        const Value* number = key->IsRef() ? g.FindMember(key->ref, "value__") : key;
        if (!number || !number->Is(PrimitiveType::Int32)) {
            error = "an Upgrades key is " + Describe(g, *key) + ", not an UpgradeType";
            return false;
        }
        if (!value->Is(PrimitiveType::Int32)) {
            error = "an Upgrades value is " + Describe(g, *value) + ", not an Int32";
            return false;
        }
        // The number is not checked against the known kinds. Such entries stay in the map until
        // FixAccount drops them.
        UpgradeType type = static_cast<UpgradeType>(number->AsInt32());
        // insert refuses a key that is already there, which is how a repeated kind is found;
        // neither of its two levels is preferred, and the read fails.
        if (!out.insert(type, value->AsInt32())) {
            error = "Upgrades holds " + ToString(type) + " twice";
            return false;
        }
    }
    return true;
}

}  // namespace

nrbf::Graph AccountToGraph(const AccountData& a) {
    nrbf::Graph g;
    const size_t pairs = a.Upgrades.size();
    // The fullest record has six objects besides its entries: the account, level, variety, map,
    // comparer and pair array. Each entry adds a pair and a boxed key, so two upgrades make ten
    // objects. Seven classes are defined at most.
    g.Reserve(6 + 2 * pairs, 7, 30, 30 + 3 * pairs);

    const uint32_t accountClass = g.AddClass("AccountData", kGameLibrary,
                                             {{"Level", kInt},
                                              {"Currency", kInt},
                                              {"Lost", kInt},
                                              {"Skin", kInt},
                                              {"Rank", kInt},
                                              {"Vibrate", kBool},
                                              {"Sound", kBool},
                                              {"RewardLevel", kInt},
                                              {"SavedLevel", TypeRef::Class("Level", kGameLibrary)},
                                              {"Upgrades", TypeRef::System(kDictionary)}});
    const uint32_t root = g.AddObject(accountClass);
    g.root = root;
    // These positions follow the member list above. SlotPointers in the codec uses the same
    // numbers and SlotValues the same order, so adding or moving a member means changing all of
    // them together.
    g.At(root, 0) = Value::Int32(a.Level);
    g.At(root, 1) = Value::Int32(a.Currency);
    g.At(root, 2) = Value::Int32(a.Lost);
    g.At(root, 3) = Value::Int32(a.Skin);
    g.At(root, 4) = Value::Int32(a.Rank);
    g.At(root, 5) = Value::Bool(a.Vibrate);
    g.At(root, 6) = Value::Bool(a.Sound);
    g.At(root, 7) = Value::Int32(a.RewardLevel);

    // Without a saved level, member 8 stays as AddObject made it and no Level class is defined.
    // The file's layout therefore depends on this choice, and the codec keeps it as part of a
    // record's shape.
    if (a.SavedLevel) {
        const game::Level& l = *a.SavedLevel;
        const uint32_t levelClass = g.AddClass(
            "Level", kGameLibrary,
            {{"SkinId", kInt}, {"Health", kInt}, {"Damage", kInt}, {"Variety", TypeRef::Class("Variety", kGameLibrary)}});
        const uint32_t level = g.AddObject(levelClass);
        g.At(root, 8) = Value::Ref(level);
        g.At(level, 0) = Value::Int32(l.SkinId);
        g.At(level, 1) = Value::Int32(l.Health);
        g.At(level, 2) = Value::Int32(l.Damage);
        if (l.Variety) {
            const uint32_t varietyClass = g.AddClass("Variety", kGameLibrary,
                                                     {{"LegArmor", kBool},
                                                      {"ChestArmor", kBool},
                                                      {"HeadArmor", kBool},
                                                      {"LeftBarrel", kBool},
                                                      {"MiddleBarrel", kBool},
                                                      {"RightBarrel", kBool}});
            const uint32_t variety = g.AddObject(varietyClass);
            g.At(level, 3) = Value::Ref(variety);
            const game::Variety& v = *l.Variety;
            // Listed in the order of the members above, because the loop fills them by position.
            const bool flags[] = {v.LegArmor, v.ChestArmor, v.HeadArmor, v.LeftBarrel, v.MiddleBarrel, v.RightBarrel};
            for (uint32_t i = 0; i < 6; ++i) g.At(variety, i) = Value::Bool(flags[i]);
        }
    }

    // The map as the platform's dictionary serializes itself; without entries it has no pairs.
    const uint32_t mapClass =
        pairs == 0
            ? g.AddClass(kDictionary, {}, {{"Version", kInt}, {"Comparer", TypeRef::System(kComparer)}, {"HashSize", kInt}})
            : g.AddClass(kDictionary, {},
                         {{"Version", kInt},
                          {"Comparer", TypeRef::System(kComparer)},
                          {"HashSize", kInt},
                          {"KeyValuePairs", TypeRef::System(kPairArray)}});
    // The class differs with the entry count: an empty map has three members, so position 3 exists
    // only when there are pairs.
    const uint32_t map = g.AddObject(mapClass);
    g.At(root, 9) = Value::Ref(map);
    g.At(map, 0) = Value::Int32(a.Upgrades.Version());
    // The comparer has no members; its object exists only for the map to refer to.
    const uint32_t comparerClass = g.AddClass(kComparer, {}, std::span<const nrbf::Member>{});
    g.At(map, 1) = Value::Ref(g.AddObject(comparerClass));
    // Depends on the number of pairs alone, not on past removals. Records of one shape thus share
    // it, and the codec needs no slot for it. Two pairs give 3.
    g.At(map, 2) = Value::Int32(HashSize(pairs));
    if (pairs > 0) {
        const uint32_t array = g.AddArray(nrbf::ArrayShape::Binary, TypeRef::System(kPair), static_cast<uint32_t>(pairs));
        g.At(map, 3) = Value::Ref(array);
        const uint32_t pairClass = g.AddClass(kPair, {}, {{"key", TypeRef::Class("UpgradeType", kGameLibrary)}, {"value", kInt}});
        const uint32_t enumClass = g.AddClass("UpgradeType", kGameLibrary, {{"value__", kInt}});
        uint32_t i = 0;
        for (const auto& [type, level] : a.Upgrades) {
            const uint32_t pair = g.AddObject(pairClass, true);
            // Each pair gets a key object of its own, because the codec patches the key numbers in
            // place and a shared object could hold only one of them.
            const uint32_t key = g.AddObject(enumClass, true);
            g.At(key, 0) = Value::Int32(static_cast<int32_t>(type));
            g.At(pair, 0) = Value::Ref(key);
            g.At(pair, 1) = Value::Int32(level);
            g.At(array, i++) = Value::Ref(pair);
        }
    }
    return g;
}

eng::Result<AccountData> AccountFromGraph(const nrbf::Graph& g) {
    // Must come first, since the next check asks for the root's class.
    if (!g.IsClass(g.root)) return eng::Error{"the root object is not a class"};
    // Only the class name is compared; the library it comes from is not.
    if (g.ClassOf(g.root).name != "AccountData")
        return eng::Error{"the root object is a " + std::string(g.ClassOf(g.root).name) + ", not an AccountData"};

    std::string error;
    AccountData a;
    Fields f(g, g.root, "AccountData", error);
    // A fault does not stop the reading. The members after it are still asked for, and the error
    // string is checked once, after the Upgrades member has been looked up.
    a.Level = f.Int("Level");
    a.Currency = f.Int("Currency");
    a.Lost = f.Int("Lost");
    a.Skin = f.Int("Skin");
    a.Rank = f.Int("Rank");
    a.Vibrate = f.Bool("Vibrate");
    a.Sound = f.Bool("Sound");
    a.RewardLevel = f.Int("RewardLevel");

    // A null leaves SavedLevel empty without a fault. The nested reader below starts its own
    // positions at 0.
    if (uint32_t level = f.Object("SavedLevel", "Level"); level != nrbf::kNone) {
        game::Level& l = a.SavedLevel.emplace();
        Fields lf(g, level, "Level", error);
        l.SkinId = lf.Int("SkinId");
        l.Health = lf.Int("Health");
        l.Damage = lf.Int("Damage");
        if (uint32_t variety = lf.Object("Variety", "Variety"); variety != nrbf::kNone) {
            game::Variety& v = l.Variety.emplace();
            Fields vf(g, variety, "Variety", error);
            v.LegArmor = vf.Bool("LegArmor");
            v.ChestArmor = vf.Bool("ChestArmor");
            v.HeadArmor = vf.Bool("HeadArmor");
            v.LeftBarrel = vf.Bool("LeftBarrel");
            v.MiddleBarrel = vf.Bool("MiddleBarrel");
            v.RightBarrel = vf.Bool("RightBarrel");
        }
    }
    uint32_t map = f.Object("Upgrades", "a Dictionary", [](std::string_view n) { return n.starts_with(kDictionaryPrefix); });
    // Has to stand before ReadUpgrades, which would overwrite an earlier fault with its own.
    if (!error.empty()) return eng::Error{error};
    // A null map is accepted and leaves the upgrades empty with a count of 0.
    if (map != nrbf::kNone) {
        if (!ReadUpgrades(g, map, a.Upgrades, error)) return eng::Error{error};
        // The map goes on counting its changes from the file's count, as the platform's does.
        const Value* version = g.FindMember(map, "Version", 0);
        // Set after the pairs are in, because each insert raised the count: two pairs leave it at
        // 2, and a stored 9 then replaces that. If the member is missing or not an Int32, the
        // count of inserts stands.
        if (version != nullptr && version->Is(PrimitiveType::Int32)) a.Upgrades.SetVersion(version->AsInt32());
    }
    return a;
}

}  // namespace game
