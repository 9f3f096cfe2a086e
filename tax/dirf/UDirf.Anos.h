// The class names of each reference year's layout, 2015 to 2025, over the one declaration tree: a year's root
// is the declaration with that year's layout; the records under it are the same for every year.
#pragma once
#include "UDirf.h"

namespace Zuv::Dirf {

template <int Ano> class TDirfPjAno : public TDirfPj {
public:
    explicit TDirfPjAno(TRemoverAcentos ARemoverAcentos) : TDirfPj(Ano, std::move(ARemoverAcentos)) {}
};

#define ZUV_DIRF_ANO(Ano)                                                                                    \
    using TDirfPj##Ano = TDirfPjAno<Ano>;                                                                    \
    using TDirfResponsavel##Ano = TDirfResponsavel;                                                          \
    using TDirfDeclarantePj##Ano = TDirfDeclarantePj;                                                        \
    using TDirfCodigoReceita##Ano = TDirfCodigoReceita;                                                      \
    using TDirfBeneficiarioPf##Ano = TDirfBeneficiarioPf;                                                    \
    using TDirfBeneficiarioPj##Ano = TDirfBeneficiarioPj;
ZUV_DIRF_ANO(2015)
ZUV_DIRF_ANO(2016)
ZUV_DIRF_ANO(2017)
ZUV_DIRF_ANO(2018)
ZUV_DIRF_ANO(2019)
ZUV_DIRF_ANO(2020)
ZUV_DIRF_ANO(2021)
ZUV_DIRF_ANO(2022)
ZUV_DIRF_ANO(2023)
ZUV_DIRF_ANO(2024)
ZUV_DIRF_ANO(2025)
#undef ZUV_DIRF_ANO

} // namespace Zuv::Dirf
