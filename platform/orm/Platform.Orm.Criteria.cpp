// Criteria: the condition tree and its SQL for Firebird and PostgreSQL.
#include "Platform.Orm.Criteria.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace Platform::Orm {

// Builds condition trees from member paths and values, then turns them into a SELECT for one of
// two dialects. The TLinq functions create nodes through Make; a criteria collects conditions,
// orders, paging and projections, and BuildSql hands them to a TSqlWriter made for that one
// statement. Resolving a path also adds the joins it needs, so the select list, conditions and
// orders must be written before the joins are read. Condition values leave as named parameters
// beside the text, while a null under Eq or Ne becomes an IS test.
struct TCriterion::TNode {
    enum class TOp { Eq, Ne, Gt, Ge, Lt, Le, Like, IsNull, IsNotNull, Between, In, IdEq, And, Or, Not };
    TOp Op;
    // Dotted member path, resolved only when SQL is built; empty for IdEq, And, Or and Not.
    std::string Path;
    // One operand for a comparison, low then high for Between, any number for In, the key values
    // for IdEq; empty otherwise.
    std::vector<TValue> Values;
    // Two for And and Or, one for Not, none for the rest; Condition indexes them without checking.
    std::vector<TCriterion> Children;
};

namespace {

using TOp = TCriterion::TNode::TOp;

// Refuses an unassigned child at the call that combines it, so that Condition does not meet a
// missing node later, while SQL is being built.
TCriterion Make(TOp op, std::string path, std::vector<TValue> values, std::vector<TCriterion> children = {}) {
    for (const auto& c : children)
        if (!c.Assigned())
            throw EOrmException("Empty condition given to a criteria");
    return TCriterion(std::make_shared<const TCriterion::TNode>(
        TCriterion::TNode{op, std::move(path), std::move(values), std::move(children)}));
}

// Writes one statement: aliases for the joined tables, parameter names in the order of the text.
class TSqlWriter {
public:
    // Keeps both arguments by reference, so they must outlive the writer. Aliases and parameter
    // numbers build up inside it, so each statement needs a new one.
    TSqlWriter(const TMappingExplorer& explorer, const TClassMap& root) : FExplorer(explorer), FRoot(root) {}

    // "A.COLUMN" of a member path, joining the associations on the way.
    std::string Column(const std::string& path, const TColumnMap** column = nullptr) {
        const TClassMap* map = &FRoot;
        std::string alias = "A";
        // The associations followed so far, each with a trailing dot; it tells Join and
        // JoinAncestors which tables this path can share with others.
        std::string prefix;
        std::size_t start = 0;
        // For "Customer.City.Name" the first two rounds follow associations and move map and alias
        // to the target; the third finds no more dots and resolves Name in the class reached.
        for (;;) {
            auto dot = path.find('.', start);
            std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (dot == std::string::npos) {
                const TColumnMap* c = nullptr;
                // The class's own table first: it holds the key of a subclass, which the parent's key hides.
                for (const TClassMap* level = map; level && !c; level = level->Parent.get()) {
                    c = level->FindColumnByMember(part);
                    // An association compared as a whole compares its join column with the target's key.
                    if (const TAssociationMap* a = c ? nullptr : level->FindAssociation(part);
                        a && a->JoinColumns.size() == 1)
                        c = level->FindColumnByName(a->JoinColumns[0]);
                    if (c)
                        alias = JoinAncestors(prefix, alias, *map, *level);
                }
                // An association with several join columns, named as the last part, also ends here
                // unless an ancestor resolves the name, because no single column can stand for it.
                if (!c)
                    throw EMappingError("Member name \"" + part + "\" not found in class \"" +
                                        map->ClassName + "\"");
                // Gives the caller the type and secrecy that Param copies into the parameter.
                if (column)
                    *column = c;
                return alias + "." + c->ColumnName;
            }
            const TAssociationMap* assoc = nullptr;
            // The join column lies in the table of the class that declares the association, so a
            // match on an ancestor first moves alias to that ancestor's table.
            for (const TClassMap* level = map; level && !assoc; level = level->Parent.get())
                if ((assoc = level->FindAssociation(part)))
                    alias = JoinAncestors(prefix, alias, *map, *level);
            if (!assoc)
                throw EMappingError("Association \"" + part + "\" not found in class \"" + map->ClassName +
                                    "\"");
            // Extended only after JoinAncestors has used it: the ancestor tables belong to the
            // object being left, the longer prefix to the target.
            prefix += part + ".";
            const TClassMap& target = FExplorer.GetClassMap(assoc->Target);
            alias = Join(prefix, alias, *assoc, target);
            map = &target;
            start = dot + 1;
        }
    }

    // Numbers parameters by position, so the first is stored as P1 and written as ":P1". Calls
    // must therefore run in the order their results appear in the text. Without a column the
    // fallback type applies and the value counts as not secret.
    std::string Param(const TValue& value, const TColumnMap* column,
                      TColumnType fallback = TColumnType::Text) {
        std::string name = "P" + std::to_string(FParams.size() + 1);
        FParams.push_back({name, value, column ? column->Type : fallback, column ? column->Secret : false});
        return ":" + name;
    }

    // Recurses through the tree and puts each result in its own parentheses, so the grouping never
    // depends on operator precedence: And(Or(a, b), c) gives ((a OR b) AND c), with a, b and c in
    // parentheses too.
    std::string Condition(const TCriterion& criterion) {
        const auto& n = *criterion.Node();
        // Must hold each operator of the comparison case below, since at() throws for a missing
        // one.
        static const std::map<TOp, const char*> ops = {
            {TOp::Eq, " = "}, {TOp::Ne, " <> "}, {TOp::Gt, " > "},     {TOp::Ge, " >= "},
            {TOp::Lt, " < "}, {TOp::Le, " <= "}, {TOp::Like, " LIKE "}};
        switch (n.Op) {
        case TOp::Eq:
        case TOp::Ne:
        case TOp::Gt:
        case TOp::Ge:
        case TOp::Lt:
        case TOp::Le:
        case TOp::Like: {
            const TColumnMap* c = nullptr;
            // Comes before Param, which needs the column found here.
            std::string col = Column(n.Path, &c);
            // In SQL a comparison with null is unknown, not true, so equality with null needs an
            // IS test, which uses no parameter. Under the other operators a null is bound as it is
            // and matches no row.
            if (n.Values[0].IsNull() && (n.Op == TOp::Eq || n.Op == TOp::Ne))
                return "(" + col + (n.Op == TOp::Eq ? " IS NULL)" : " IS NOT NULL)");
            return "(" + col + ops.at(n.Op) + Param(n.Values[0], c) + ")";
        }
        case TOp::IsNull:
            return "(" + Column(n.Path) + " IS NULL)";
        case TOp::IsNotNull:
            return "(" + Column(n.Path) + " IS NOT NULL)";
        case TOp::Between: {
            const TColumnMap* c = nullptr;
            std::string col = Column(n.Path, &c);
            // Stored in a variable first because C++ may evaluate the operands of + in either
            // order; this way low surely gets the smaller number, as in BETWEEN :P1 AND :P2.
            std::string low = Param(n.Values[0], c);
            return "(" + col + " BETWEEN " + low + " AND " + Param(n.Values[1], c) + ")";
        }
        case TOp::In: {
            // Neither server accepts IN (), so an empty list becomes a condition that no row
            // meets, and Not around it matches every row. The path is not resolved in this case.
            if (n.Values.empty())
                return "(1 = 0)";
            const TColumnMap* c = nullptr;
            // Each value gets its own parameter: three values in the first condition give IN (:P1,
            // :P2, :P3).
            std::string text = "(" + Column(n.Path, &c) + " IN (";
            for (std::size_t i = 0; i < n.Values.size(); ++i)
                text += (i ? ", " : "") + Param(n.Values[i], c);
            return text + "))";
        }
        case TOp::IdEq: {
            // Pairs values with key columns by position, so they must come in the key's order. Two
            // key members give (A.K1 = :P1 AND A.K2 = :P2). A null is bound here, not turned into
            // IS NULL.
            auto columns = FRoot.IdColumns();
            if (columns.size() != n.Values.size())
                throw EOrmException("Class " + FRoot.ClassName + " has a key of " +
                                    std::to_string(columns.size()) + " members, " +
                                    std::to_string(n.Values.size()) + " values given");
            std::string text = "(";
            for (std::size_t i = 0; i < columns.size(); ++i)
                text += (i ? " AND " : "") + std::string("A.") + columns[i]->ColumnName + " = " +
                        Param(n.Values[i], columns[i]);
            return text + ")";
        }
        case TOp::And:
        case TOp::Or: {
            // Left before right, so that the parameters follow the order of the text.
            std::string left = Condition(n.Children[0]);
            std::string right = Condition(n.Children[1]);
            return "(" + left + (n.Op == TOp::And ? " AND " : " OR ") + right + ")";
        }
        // The negation of an unknown result is still unknown, so a row with null in the compared
        // column meets neither Eq with a value nor Not around it.
        case TOp::Not:
            return "(NOT " + Condition(n.Children[0]) + ")";
        }
        // Each operator returns from its case above; this line only gives the function a result on
        // every path.
        return {};
    }

    // A member path in a projection is resolved as in a condition, so SUM over an associated
    // member adds the join too.
    std::string Projection(const TProjection& p) {
        std::string text;
        switch (p.Kind()) {
        case TProjection::TKind::Count:
            text = "COUNT(*)";
            break;
        case TProjection::TKind::Sum:
            text = "SUM(" + Column(p.Path()) + ")";
            break;
        case TProjection::TKind::Max:
            text = "MAX(" + Column(p.Path()) + ")";
            break;
        case TProjection::TKind::Min:
            text = "MIN(" + Column(p.Path()) + ")";
            break;
        case TProjection::TKind::Avg:
            text = "AVG(" + Column(p.Path()) + ")";
            break;
        case TProjection::TKind::Prop:
            text = Column(p.Path());
            break;
        case TProjection::TKind::Sql:
            // Here the path is SQL text, copied as it stands with no member lookup and no joins;
            // it can refer to the root table as A.
            text = p.Path();
            break;
        }
        return p.Alias().empty() ? text : text + " AS " + p.Alias();
    }

    // Complete only after the last call that resolves a path.
    std::string Joins() const { return FJoinText; }
    // Moves the parameters out, so it must be the last use of the writer.
    std::vector<RSqlParam> TakeParams() { return std::move(FParams); }

private:
    // The alias of the table of ancestor level, joining the tables from map's own (fromAlias) up to it by
    // each subclass table's primary join columns; a level joins once per path prefix. A left join, so that
    // a parent reached through a reference that holds nothing keeps the row, as the reference's own join
    // does.
    std::string JoinAncestors(const std::string& prefix, std::string fromAlias, const TClassMap& map,
                              const TClassMap& level) {
        // With Manager under Employee under Person and level Person, the first round joins
        // Employee to the starting table, the second joins Person to Employee's alias. When level
        // is map itself, no round runs and fromAlias comes back unchanged.
        for (const TClassMap* child = &map; child != &level && child->Parent; child = child->Parent.get()) {
            const TClassMap& parent = *child->Parent;
            // The "^" keeps ancestors apart from associations, whose keys end in a dot. With the
            // prefix in the key, a parent reached through two associations is joined once for
            // each, as they may lead to different rows.
            std::string key = prefix + "^" + parent.ClassName;
            auto it = FAliases.find(key);
            if (it != FAliases.end()) {
                // A table already joined still has to become the starting point for the next
                // level.
                fromAlias = it->second;
                continue;
            }
            // Both kinds of join share one count, so the first joined table is A1 whichever it is,
            // and none can clash with the root's A.
            std::string alias = "A" + std::to_string(FAliases.size() + 1);
            FAliases[key] = alias;
            // Paired by position with the child's PrimaryJoinColumns, which must hold at least as
            // many names.
            auto keys = parent.IdColumns();
            FJoinText += " LEFT JOIN " + parent.QualifiedTable() + " " + alias + " ON (";
            for (std::size_t i = 0; i < keys.size(); ++i)
                FJoinText += (i ? " AND " : "") + alias + "." + keys[i]->ColumnName + " = " + fromAlias +
                             "." + child->PrimaryJoinColumns[i];
            FJoinText += ")";
            fromAlias = alias;
        }
        return fromAlias;
    }

    // Joins an association's target on first use and returns its alias. The left join keeps rows
    // whose reference is empty, so merely ordering by a member of the target does not drop them.
    std::string Join(const std::string& key, const std::string& fromAlias, const TAssociationMap& assoc,
                     const TClassMap& target) {
        // Conditions on "Customer.Name" and "Customer.Code" share the key "Customer." and so one
        // join, which makes them test the same row.
        auto it = FAliases.find(key);
        if (it != FAliases.end())
            return it->second;
        std::string alias = "A" + std::to_string(FAliases.size() + 1);
        FAliases[key] = alias;
        std::vector<std::string> referenced = assoc.ReferencedColumns;
        // With no referenced columns named, the join goes to the target's key, in key order.
        if (referenced.empty())
            for (const auto* c : target.IdColumns())
                referenced.push_back(c->ColumnName);
        // The loop below pairs the two lists by position and would otherwise leave out a column or
        // read past the end.
        if (referenced.size() != assoc.JoinColumns.size())
            throw EMappingError("Association " + assoc.MemberName + " joins " +
                                std::to_string(assoc.JoinColumns.size()) + " columns to " +
                                std::to_string(referenced.size()));
        FJoinText += " LEFT JOIN " + target.QualifiedTable() + " " + alias + " ON (";
        for (std::size_t i = 0; i < referenced.size(); ++i)
            FJoinText += (i ? " AND " : "") + alias + "." + referenced[i] + " = " + fromAlias + "." +
                         assoc.JoinColumns[i];
        FJoinText += ")";
        return alias;
    }

    const TMappingExplorer& FExplorer;
    const TClassMap& FRoot;
    // The size supplies the next alias number, so removing an entry would let an alias be given
    // out twice.
    std::map<std::string, std::string> FAliases;
    // Kept in order of creation, so that each ON clause refers only to tables introduced before
    // it.
    std::string FJoinText;
    // The entry at index 0 is P1, at index 1 P2, and so on.
    std::vector<RSqlParam> FParams;
};

} // namespace

// Compares the exact spelling, case included, and throws for other names instead of falling back
// to one dialect.
TSqlDialect DialectFromName(std::string_view name) {
    if (name == "Firebird")
        return TSqlDialect::Firebird;
    if (name == "PostgreSQL")
        return TSqlDialect::PostgreSQL;
    throw EOrmException("SQL dialect \"" + std::string(name) + "\" is not supported by the mapper");
}

// Only builds a node. As an overloaded operator it has no short circuit: both operands are
// evaluated.
TCriterion operator&&(const TCriterion& a, const TCriterion& b) {
    return Linq().And(a, b);
}
TCriterion operator||(const TCriterion& a, const TCriterion& b) {
    return Linq().Or(a, b);
}
TCriterion operator!(const TCriterion& a) {
    return Linq().Not(a);
}

// No class is known at this point, so a wrong member name shows up only when BuildSql resolves the
// path. The same holds for the other functions that take a path.
TCriterion TLinq::Eq(std::string path, TValue value) const {
    return Make(TOp::Eq, std::move(path), {std::move(value)});
}
TCriterion TLinq::Ne(std::string path, TValue value) const {
    return Make(TOp::Ne, std::move(path), {std::move(value)});
}
TCriterion TLinq::Gt(std::string path, TValue value) const {
    return Make(TOp::Gt, std::move(path), {std::move(value)});
}
TCriterion TLinq::Ge(std::string path, TValue value) const {
    return Make(TOp::Ge, std::move(path), {std::move(value)});
}
TCriterion TLinq::Lt(std::string path, TValue value) const {
    return Make(TOp::Lt, std::move(path), {std::move(value)});
}
TCriterion TLinq::Le(std::string path, TValue value) const {
    return Make(TOp::Le, std::move(path), {std::move(value)});
}
// The pattern is bound as given: wildcards are the caller's to add, and nothing is escaped.
TCriterion TLinq::Like(std::string path, TValue pattern) const {
    return Make(TOp::Like, std::move(path), {std::move(pattern)});
}
TCriterion TLinq::IsNull(std::string path) const {
    return Make(TOp::IsNull, std::move(path), {});
}
TCriterion TLinq::IsNotNull(std::string path) const {
    return Make(TOp::IsNotNull, std::move(path), {});
}
// Both bounds belong to the range, as in SQL; a low above high matches nothing.
TCriterion TLinq::Between(std::string path, TValue low, TValue high) const {
    return Make(TOp::Between, std::move(path), {std::move(low), std::move(high)});
}
TCriterion TLinq::In(std::string path, std::vector<TValue> values) const {
    return Make(TOp::In, std::move(path), std::move(values));
}
// Has no path, since the key is taken from the class of the criteria that uses the condition; a
// different number of values throws at BuildSql.
TCriterion TLinq::IdEq(std::vector<TValue> values) const {
    return Make(TOp::IdEq, {}, std::move(values));
}
TCriterion TLinq::And(const TCriterion& a, const TCriterion& b) const {
    return Make(TOp::And, {}, {}, {a, b});
}
TCriterion TLinq::Or(const TCriterion& a, const TCriterion& b) const {
    return Make(TOp::Or, {}, {}, {a, b});
}
TCriterion TLinq::Not(const TCriterion& a) const {
    return Make(TOp::Not, {}, {}, {a});
}

// A local static is initialised once, on first use, even if several threads arrive together.
const TLinq& Linq() {
    static const TLinq linq;
    return linq;
}

const TValue& TCriteriaResult::Values(int index) const {
    // Checked while still signed, since the cast below would turn -1 into a huge index.
    if (index < 0 || index >= Count())
        throw EOrmException("Projection index out of bounds (" + std::to_string(index) + ")");
    return FValues[static_cast<std::size_t>(index)];
}

// Ignores case because servers fold unquoted names, Firebird to upper case and PostgreSQL to
// lower. If a name occurs twice, the first one wins.
const TValue& TCriteriaResult::Values(std::string_view name) const {
    for (std::size_t i = 0; i < FNames.size(); ++i) {
        const auto& n = FNames[i];
        // The lengths must be compared first: std::equal reads as many characters from name as n
        // has.
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::toupper(a) == std::toupper(b);
            }))
            return FValues[i];
    }
    throw EOrmException("Projection \"" + std::string(name) + "\" not found");
}

TCriteria<void>::TCriteria(std::shared_ptr<const TMappingExplorer> explorer, std::type_index cls)
    : FExplorer(std::move(explorer)), FClass(cls) {
    // The result is dropped; looking the class up now makes an error from the lookup appear here
    // and not at BuildSql. The explorer must not be null.
    ClassMap();
}

// The core comes as a weak pointer, so it may be gone by the time it is needed.
TCriteria<void>::TCriteria(std::shared_ptr<const TMappingExplorer> explorer, std::type_index cls,
                           std::weak_ptr<TManagerCore> core)
    : FExplorer(std::move(explorer)), FClass(cls), FCore(std::move(core)) {
    ClassMap();
}

const TClassMap& TCriteria<void>::ClassMap() const {
    return FExplorer->GetClassMap(FClass);
}

// Conditions added separately are joined with AND; alternatives have to be combined with Or into
// one condition first.
TCriteria<void>& TCriteria<void>::Add(const TCriterion& condition) {
    if (!condition.Assigned())
        throw EOrmException("Empty condition given to a criteria");
    FConditions.push_back(condition);
    return *this;
}

// The first order added ranks highest, and later ones settle its ties.
TCriteria<void>& TCriteria<void>::AddOrder(std::string path, bool ascending) {
    FOrders.emplace_back(std::move(path), ascending);
    return *this;
}

// 0 is a real limit that gives no rows. A negative FTake means no limit to BuildSql, so a negative
// count cannot be let in.
TCriteria<void>& TCriteria<void>::Take(int count) {
    if (count < 0)
        throw EOrmException("Take needs a count of 0 or more");
    FTake = count;
    return *this;
}

// A skip of 0 writes nothing. Without an order the server is free to choose which rows are
// skipped.
TCriteria<void>& TCriteria<void>::Skip(int count) {
    if (count < 0)
        throw EOrmException("Skip needs a count of 0 or more");
    FSkip = count;
    return *this;
}

TCriteria<void>& TCriteria<void>::SetProjections(TProjection projection) {
    FProjections = {std::move(projection)};
    return *this;
}

// Replaces the earlier projections; an empty list brings back the selection of mapped columns, as
// ClearProjections does.
TCriteria<void>& TCriteria<void>::SetProjections(std::vector<TProjection> projections) {
    FProjections = std::move(projections);
    return *this;
}

TCriteria<void>& TCriteria<void>::ClearProjections() {
    FProjections.clear();
    return *this;
}

// Keeps a member once however often it is asked for. BuildSql does not use these names, so the
// statement stays the same.
TCriteria<void>& TCriteria<void>::FetchList(std::string member) {
    if (std::find(FFetchLists.begin(), FFetchLists.end(), member) == FFetchLists.end())
        FFetchLists.push_back(std::move(member));
    return *this;
}

TCriteria<void>& TCriteria<void>::FetchLists() {
    FFetchAllLists = true;
    return *this;
}

RSqlStatement TCriteria<void>::BuildSql(TSqlDialect dialect) const {
    return BuildSql(dialect, false);
}

RSqlStatement TCriteria<void>::BuildSql(TSqlDialect dialect, bool keysOnly) const {
    const TClassMap& map = ClassMap();
    TSqlWriter w(*FExplorer, map);
    std::string select;
    if (keysOnly) {
        // The key as this class's own table holds it (a subclass holds its parent's key in its join column).
        if (map.IdMembers.size() != 1)
            throw EOrmException("Class " + map.ClassName + " has a key of more than one member");
        select = "A." + (map.Parent ? map.PrimaryJoinColumns.at(0) : map.IdColumns().at(0)->ColumnName);
    } else if (FProjections.empty()) {
        // Large values read on first access are left out; the manager reads them when asked.
        for (const auto& c : map.Columns)
            if (!c.LazyState)
                select += (select.empty() ? "" : ", ") + std::string("A.") + c.ColumnName;
    } else {
        for (const auto& p : FProjections)
            select += (select.empty() ? "" : ", ") + w.Projection(p);
    }
    // Each condition brings its own parentheses, so an Or inside one is not split by the AND
    // between them.
    std::string where;
    for (const auto& c : FConditions)
        where += (where.empty() ? "" : " AND ") + w.Condition(c);
    // An order over aggregates alone would be refused by both servers and orders a single row anyway, so a
    // criteria cloned for counting keeps working.
    bool aggregatesOnly = !FProjections.empty() &&
                          std::none_of(FProjections.begin(), FProjections.end(), [](const TProjection& p) {
                              return p.Kind() == TProjection::TKind::Prop;
                          });
    std::string order;
    // Keys alone are selected for a subquery, which needs the order only to page.
    const bool unordered = aggregatesOnly || (keysOnly && FTake < 0 && FSkip <= 0);
    // An order path can add joins of its own. When no order is wanted the loop runs over an empty
    // list, so those joins are not made either.
    for (const auto& [path, asc] : unordered ? decltype(FOrders){} : FOrders)
        order += (order.empty() ? "" : ", ") + w.Column(path) + (asc ? " ASC" : " DESC");

    // Take and skip are the program's own integers, so writing their digits cannot change the statement.
    std::string sql = "SELECT ";
    if (dialect == TSqlDialect::Firebird) {
        if (FTake >= 0)
            sql += "FIRST " + std::to_string(FTake) + " ";
        if (FSkip > 0)
            sql += "SKIP " + std::to_string(FSkip) + " ";
    }
    // This alias must be the one Column starts from.
    sql += select + " FROM " + map.QualifiedTable() + " A" + w.Joins();
    if (!where.empty())
        sql += " WHERE " + where;
    if (!order.empty())
        sql += " ORDER BY " + order;
    // PostgreSQL takes paging after ORDER BY: Take(10) with Skip(20) ends in LIMIT 10 OFFSET 20,
    // where Firebird has FIRST 10 SKIP 20 right after SELECT.
    if (dialect == TSqlDialect::PostgreSQL) {
        if (FTake >= 0)
            sql += " LIMIT " + std::to_string(FTake);
        if (FSkip > 0)
            sql += " OFFSET " + std::to_string(FSkip);
    }
    return {sql, w.TakeParams()};
}

} // namespace Platform::Orm
