// The object-relational mapper: mapping metadata, object manager, criteria, key generators and SQL events.
//
// Design. An entity is a plain class held by std::shared_ptr; its mapping is declared once, in code, by a
// static DeclareMapping(TEntityMap<T>&) (or a function given to TMappingRegistry::Register) that names the
// table, the key and each column with its member pointer and SQL type. The declaration yields an immutable
// TClassMap whose columns carry typed getters and setters over Platform::Rtl::TValue, so members are read and
// written by name without reflection. Classes register in one process-wide list; a TMappingSetup picks whole
// models and single classes from it, and a TMappingExplorer serves those maps to managers (one per model
// name, plus a replaceable default). TObjectManager keeps an identity map with a snapshot of the column
// values of each managed entity; Flush compares and writes only the changed columns. Criteria are values that
// write one SELECT per dialect with every value as a :Pn parameter; association paths join the target table.
// Untyped calls take TObjectRef (instance and class); typed templates wrap them. Associations' lazy holders,
// detail lists, cascades, entity events and schema update build on TClassMap::Associations and the manager's
// core without changing these interfaces.
#pragma once
#include "Platform.Orm.CommandListener.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Orm.IdGenerator.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.Mapping.h"
