// The database servers that the object manager's tests run against: each parameterized suite runs on each.
#pragma once

enum class TBackend { Firebird, PostgreSQL };
