// Test support: sample entities of any mapped class, built through the mapping alone.
#include "ModelTestGraph.h"

#include <algorithm>
#include <atomic>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace ModelTest {

using namespace Platform::Orm;
using Platform::Rtl::TValue;

namespace {

// Shared by every graph of the process, so that two graphs on one database never make the same key.
int NextSalt() {
    // Atomic, so two threads never get the same number; the first salt is 1.
    static std::atomic<int> salt{0};
    return ++salt;
}

} // namespace

// How far values differ depends on the type: a Decimal repeats after 7 salts, a Date after 84, the
// Blob after 256, and a Boolean is the same for every salt. Only the other types suit a unique
// column in a long run.
TValue Sample(const TColumnMap& column, int salt) {
    switch (column.Type) {
    case TColumnType::Integer:
        return TValue(std::int32_t(salt));
    case TColumnType::Int64:
        // Widened before the product, which soon leaves 32 bits: salt 5000 gives 5000015000.
        return TValue(std::int64_t(salt) * 1000003);
    case TColumnType::String: {
        // The whole declared length (or the validation limit), one accented letter that the WIN1252 database
        // must keep, and the salt's last digits so that keys and unique columns differ.
        std::size_t length = static_cast<std::size_t>(
            column.MaxLength > 0 ? std::min(column.Length, column.MaxLength) : column.Length);
        std::string digits = std::to_string(salt);
        // A column too short for the whole salt gets its last digits: length 2 and salt 123 give
        // "23".
        if (length <= digits.size())
            return TValue(digits.substr(digits.size() - length));
        // The accented letter is two bytes in UTF-8 but one character, hence the 1 subtracted.
        // Length 10 and salt 42 give the letter, seven S and "42": ten characters in eleven bytes.
        return TValue("\xC3\x87" + std::string(length - digits.size() - 1, 'S') + digits);
    }
    case TColumnType::Text:
    case TColumnType::Memo:
        return TValue("texto \xC3\xA7 " + std::to_string(salt) + std::string(300, 'x'));
    case TColumnType::Decimal: {
        // Stays between 1 and 7: salt 9 with scale 2 gives 3.33.
        std::string text = std::to_string(salt % 7 + 1);
        if (column.Scale > 0)
            text += "." + std::string(static_cast<std::size_t>(column.Scale), '3');
        return TValue(Platform::Rtl::TDecimal::Parse(text));
    }
    case TColumnType::Double:
        return TValue(1.5 + salt);
    case TColumnType::Date:
        // The day never passes 28, so it exists in every month.
        return TValue(Platform::Rtl::EncodeDate(2024, 1 + salt % 12, 1 + salt % 28));
    case TColumnType::DateTime:
        return TValue(Platform::Rtl::EncodeDateTime(2024, 2, 1 + salt % 28, 13, 45, salt % 60, 250));
    case TColumnType::Blob:
        return TValue(Platform::Rtl::TBytes{0, 1, 2, 0xFF, static_cast<std::uint8_t>(salt)});
    case TColumnType::Boolean:
        return TValue(true);
    }
    return TValue();
}

void TGraph::Fill(const TClassMap& cls, void* instance) {
    for (const auto& c : cls.Columns) {
        bool isKey =
            std::find(cls.IdMembers.begin(), cls.IdMembers.end(), c.MemberName) != cls.IdMembers.end();
        // Join columns are skipped because the reference's object supplies their value, and keys
        // because Build or the generator sets them.
        if (c.AssociationMember.empty() && !isKey)
            c.Set(instance, Sample(c, NextSalt()));
    }
}

TObjectRef TGraph::Build(const TClassMap& cls) {
    // Marks the class as under construction, which ends cycles: a reference back to it, or to
    // itself, is left empty.
    FBuilding.insert(cls.Class);
    auto instance = cls.Create();
    TObjectRef ref{instance, cls.Class};
    if (cls.IdKind == TIdGeneratorKind::None)
        for (const TColumnMap* key : cls.IdColumns())
            key->Set(instance.get(), Sample(*key, NextSalt()));
    Fill(cls, instance.get());
    for (const auto& a : cls.Associations) {
        const TClassMap* target = FManager.Explorer()->FindClassMap(a.Target);
        if (!a.State || !target || FBuilding.count(a.Target))
            continue;
        TProxyState* state = a.State(instance.get());
        state->Object = Target(*target);
        // Marks the reference as already read, so the object set here is the one it returns.
        state->Loaded = true;
    }
    FBuilding.erase(cls.Class);
    return ref;
}

TObjectRef TGraph::Target(const TClassMap& cls) {
    if (auto it = FTargets.find(cls.Class); it != FTargets.end())
        return it->second;
    TObjectRef ref = Build(cls);
    FManager.Save(ref);
    FManager.Flush();
    // Remembered only once saved, so a failed save leaves no unsaved target behind.
    FTargets[cls.Class] = ref;
    return ref;
}

TValue StoredValue(const TColumnMap& column, void* instance) {
    if (column.LazyState) {
        TLazyValueState* state = column.LazyState(instance);
        // The loaded value is handed straight back and not stored in the state by this function.
        if (!state->Loaded && state->Loader)
            return state->Loader();
    }
    return column.Get(instance);
}

} // namespace ModelTest
