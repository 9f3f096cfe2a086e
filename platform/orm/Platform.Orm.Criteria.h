// Criteria: conditions on member paths, ordering, paging and projections, written as SQL with bound values.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>
#include "Platform.Orm.Mapping.h"

namespace Platform::Orm {

enum class TSqlDialect { Firebird, PostgreSQL };

// The dialect of a connection's SqlDialect() name; EOrmException for one the mapper does not write.
TSqlDialect DialectFromName(std::string_view name);

// A condition over member paths of the criteria's class ("Nome", "Cidade.Nome" through an association).
// Conditions are immutable values and combine with &&, || and !.
class TCriterion {
public:
    struct TNode;
    TCriterion() = default;
    explicit TCriterion(std::shared_ptr<const TNode> node) : FNode(std::move(node)) {}
    bool Assigned() const { return FNode != nullptr; }
    const std::shared_ptr<const TNode>& Node() const { return FNode; }

private:
    std::shared_ptr<const TNode> FNode;
};

TCriterion operator&&(const TCriterion& a, const TCriterion& b);
TCriterion operator||(const TCriterion& a, const TCriterion& b);
TCriterion operator!(const TCriterion& a);

// The builder of conditions. Comparing with Null tests for NULL (Eq) or NOT NULL (Ne).
class TLinq {
public:
    TCriterion Eq(std::string path, TValue value) const;
    TCriterion Ne(std::string path, TValue value) const;
    TCriterion Gt(std::string path, TValue value) const;
    TCriterion Ge(std::string path, TValue value) const;
    TCriterion Lt(std::string path, TValue value) const;
    TCriterion Le(std::string path, TValue value) const;
    TCriterion Like(std::string path, TValue pattern) const;
    TCriterion IsNull(std::string path) const;
    TCriterion IsNotNull(std::string path) const;
    TCriterion Between(std::string path, TValue low, TValue high) const;
    // An empty list matches no row.
    TCriterion In(std::string path, std::vector<TValue> values) const;
    // The key equals the values, in key order.
    TCriterion IdEq(std::vector<TValue> values) const;
    TCriterion And(const TCriterion& a, const TCriterion& b) const;
    TCriterion Or(const TCriterion& a, const TCriterion& b) const;
    TCriterion Not(const TCriterion& a) const;
};

// The process-wide condition builder.
const TLinq& Linq();

// A selected value instead of whole entities.
class TProjection {
public:
    enum class TKind { Count, Sum, Max, Min, Avg, Prop, Sql };
    TProjection(TKind kind, std::string path, TColumnType type)
        : FKind(kind), FPath(std::move(path)), FType(type) {}
    // The name under which the value is found in the result row.
    TProjection As(std::string alias) const {
        TProjection p = *this;
        p.FAlias = std::move(alias);
        return p;
    }
    TKind Kind() const { return FKind; }
    const std::string& Path() const { return FPath; } // the member path, or the SQL text of Sql
    const std::string& Alias() const { return FAlias; }
    TColumnType Type() const { return FType; }

private:
    TKind FKind;
    std::string FPath;
    std::string FAlias;
    TColumnType FType;
};

class TProjections {
public:
    TProjections() = delete;
    static TProjection Count() { return {TProjection::TKind::Count, {}, TColumnType::Int64}; }
    static TProjection Sum(std::string path) {
        return {TProjection::TKind::Sum, std::move(path), TColumnType::Decimal};
    }
    static TProjection Max(std::string path) {
        return {TProjection::TKind::Max, std::move(path), TColumnType::Text};
    }
    static TProjection Min(std::string path) {
        return {TProjection::TKind::Min, std::move(path), TColumnType::Text};
    }
    static TProjection Avg(std::string path) {
        return {TProjection::TKind::Avg, std::move(path), TColumnType::Decimal};
    }
    static TProjection Prop(std::string path) {
        return {TProjection::TKind::Prop, std::move(path), TColumnType::Text};
    }
    // SQL text written by the program (such as "COUNT(*)"), never a value from outside; the type is that of
    // the value it gives.
    static TProjection Sql(std::string sqlText, TColumnType type) {
        return {TProjection::TKind::Sql, std::move(sqlText), type};
    }
};

// One row of projected values, in the order of the projections.
class TCriteriaResult {
public:
    TCriteriaResult(std::vector<std::string> names, std::vector<TValue> values)
        : FNames(std::move(names)), FValues(std::move(values)) {}
    int Count() const { return static_cast<int>(FValues.size()); }
    // EOrmException for an index or name the row does not have.
    const TValue& Values(int index) const;
    const TValue& Values(std::string_view name) const;
    const TValue& operator[](int index) const { return Values(index); }

private:
    std::vector<std::string> FNames;
    std::vector<TValue> FValues;
};

// An SQL statement with its parameters, in the order of the text.
struct RSqlStatement {
    std::string Sql;
    std::vector<RSqlParam> Params;
};

struct TManagerCore;
template <class T = void> class TCriteria;
template <class T = void> class TCriteriaCursor;

// The untyped criteria over one mapped class. A criteria is a value: copying it (or Clone) gives an
// independent criteria on the same manager. Running it after its manager is gone raises EOrmException.
template <> class TCriteria<void> {
public:
    // A criteria that only writes SQL (no manager).
    TCriteria(std::shared_ptr<const TMappingExplorer> explorer, std::type_index cls);
    TCriteria(std::shared_ptr<const TMappingExplorer> explorer, std::type_index cls,
              std::weak_ptr<TManagerCore> core);

    TCriteria& Add(const TCriterion& condition);
    TCriteria& Where(const TCriterion& condition) { return Add(condition); }
    TCriteria& AddOrder(std::string path, bool ascending = true);
    TCriteria& OrderBy(std::string path, bool ascending = true) {
        return AddOrder(std::move(path), ascending);
    }
    TCriteria& Take(int count);
    TCriteria& Skip(int count);
    TCriteria& SetProjections(TProjection projection);
    TCriteria& SetProjections(std::vector<TProjection> projections);
    TCriteria& ClearProjections();
    TCriteria Clone() const { return *this; }
    // ListObjects also reads the named detail list of every entity it gives, in one statement for all of
    // them, instead of one statement per entity on first access; an entity whose list was read before keeps
    // it. FetchLists does so for every detail list of the class. A cursor (Open) reads lists on first access.
    TCriteria& FetchList(std::string member);
    TCriteria& FetchLists();

    std::type_index Class() const { return FClass; }
    const TClassMap& ClassMap() const;
    bool HasProjections() const { return !FProjections.empty(); }

    // The statement for the dialect; every value is a bound parameter. EMappingError for an unknown path.
    RSqlStatement BuildSql(TSqlDialect dialect) const;

    // The matching entities, managed by the criteria's manager.
    std::vector<TObjectRef> ListObjects() const;
    // Null when no row matches; EResultsNotUnique when the rows map to more than one entity.
    TObjectRef UniqueObject() const;
    // The projected rows.
    std::vector<TCriteriaResult> ListValues() const;
    // Null when no row matches; EResultsNotUnique for more than one row.
    std::shared_ptr<TCriteriaResult> UniqueValue() const;
    // The matching entities one at a time.
    TCriteriaCursor<> Open() const;

protected:
    std::shared_ptr<TManagerCore> Core() const;
    // With keysOnly, the statement selects the key of each matching entity instead of its columns.
    RSqlStatement BuildSql(TSqlDialect dialect, bool keysOnly) const;
    std::vector<std::string> FFetchLists;
    bool FFetchAllLists = false;
    std::shared_ptr<const TMappingExplorer> FExplorer;
    std::type_index FClass;
    std::weak_ptr<TManagerCore> FCore;
    std::vector<TCriterion> FConditions;
    std::vector<std::pair<std::string, bool>> FOrders;
    std::vector<TProjection> FProjections;
    int FTake = -1;
    int FSkip = 0;
};

// Entities read row by row from a criteria's result.
template <> class TCriteriaCursor<void> {
public:
    TCriteriaCursor(std::shared_ptr<TManagerCore> core, const TClassMap* map,
                    std::vector<std::vector<TValue>> rows);
    // Moves to the next entity; false at the end.
    bool Next();
    const TObjectRef& Current() const { return FCurrent; }

private:
    std::shared_ptr<TManagerCore> FCore;
    const TClassMap* FMap;
    std::vector<std::vector<TValue>> FRows;
    std::size_t FPos = 0;
    TObjectRef FCurrent;
};

template <class T> class TCriteriaCursor : public TCriteriaCursor<void> {
public:
    explicit TCriteriaCursor(TCriteriaCursor<void> c) : TCriteriaCursor<void>(std::move(c)) {}
    std::shared_ptr<T> Current() const { return TCriteriaCursor<void>::Current().template As<T>(); }
};

// The criteria over T, giving T from its results.
template <class T> class TCriteria : public TCriteria<void> {
public:
    explicit TCriteria(TCriteria<void> c) : TCriteria<void>(std::move(c)) {}
    TCriteria& Add(const TCriterion& c) {
        TCriteria<void>::Add(c);
        return *this;
    }
    TCriteria& Where(const TCriterion& c) {
        TCriteria<void>::Add(c);
        return *this;
    }
    TCriteria& AddOrder(std::string path, bool asc = true) {
        TCriteria<void>::AddOrder(std::move(path), asc);
        return *this;
    }
    TCriteria& OrderBy(std::string path, bool asc = true) {
        TCriteria<void>::AddOrder(std::move(path), asc);
        return *this;
    }
    TCriteria& Take(int n) {
        TCriteria<void>::Take(n);
        return *this;
    }
    TCriteria& Skip(int n) {
        TCriteria<void>::Skip(n);
        return *this;
    }
    TCriteria& SetProjections(TProjection p) {
        TCriteria<void>::SetProjections(std::move(p));
        return *this;
    }
    TCriteria& SetProjections(std::vector<TProjection> p) {
        TCriteria<void>::SetProjections(std::move(p));
        return *this;
    }
    TCriteria& ClearProjections() {
        TCriteria<void>::ClearProjections();
        return *this;
    }
    TCriteria Clone() const { return *this; }
    TCriteria& FetchList(std::string member) {
        TCriteria<void>::FetchList(std::move(member));
        return *this;
    }
    TCriteria& FetchLists() {
        TCriteria<void>::FetchLists();
        return *this;
    }

    std::vector<std::shared_ptr<T>> List() const {
        std::vector<TObjectRef> objects = ListObjects();
        std::vector<std::shared_ptr<T>> result;
        result.reserve(objects.size());
        for (auto& o : objects)
            result.push_back(std::move(o).template As<T>());
        return result;
    }
    std::shared_ptr<T> UniqueResult() const { return UniqueObject().template As<T>(); }
    TCriteriaCursor<T> Open() const { return TCriteriaCursor<T>(TCriteria<void>::Open()); }
};

} // namespace Platform::Orm
