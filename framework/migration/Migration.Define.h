// The enumerations of the migration engine: database kinds and column data types.
#pragma once

namespace Vantrel::Migration {

class TDefine {
public:
    TDefine() = delete;

    // The first member keeps the system's spelling.
    enum class Databases { Unknow, dbFirebird_2_5, dbFirebird_3, dbPostgreSQL_8, dbPostgreSQL_9 };

    enum class DataTypes {
        dtBIT,
        dtTINYINT,
        dtSMALLINT,
        dtINTEGER,
        dtBIGINT,
        dtFLOAT,
        dtREAL,
        dtDOUBLE,
        dtNUMERIC,
        dtDECIMAL,
        dtCHAR,
        dtVARCHAR,
        dtLONGVARCHAR,
        dtDATE,
        dtTIME,
        dtTIMESTAMP,
        dtBINARY,
        dtVARBINARY,
        dtLONGVARBINARY,
        dtBLOB,
        dtCLOB,
        dtBOOLEAN,
        dtTEXT
    };
};

} // namespace Vantrel::Migration
