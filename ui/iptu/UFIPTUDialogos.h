// The small modal IPTU windows on Qt: the slip-lines dialog of the booklet, the slip print options, the new
// batch and the twin progress windows. Their rules are in the presenters; each window is made, shown and
// released by one call.
#pragma once
#include <functional>
#include <memory>

namespace Zuv::Iptu {
class TThreadIPTU;
}

namespace Zuv::Ui::Iptu {

// The thread of a progress window's run (AEmitir: the issuing one).
using TCriarThreadIPTU =
    std::function<std::shared_ptr<Zuv::Iptu::TThreadIPTU>(bool AEmitir, int AIdLote, int AIdLancamento)>;

// "Opções de Impressão" of a batch's two slip lines; true when they were saved.
bool DialogoLinhasCarne(int ALoteId);
// "Opções de Impressão" of the slips of ticked batches.
void DialogoImprimirDAMsIPTU();
// "IPTU - Novo Lote"; true when a batch was created.
bool DialogoNovoLote();
// "Processamento de IPTU" / "Emissão de IPTU" for a batch or one assessment of it; returns once closed.
void DialogoProgresso(int AIdLote, int AIdLancamento, bool AEmitir);
// The same window on the thread that ACriarThread makes (null: the processing or issuing thread).
void DialogoProgressoDe(int AIdLote, int AIdLancamento, bool AEmitir, const TCriarThreadIPTU& ACriarThread);

} // namespace Zuv::Ui::Iptu

#include <optional>
#include "UFParametrosImovelIPTU.Presenter.h"

namespace Zuv::Ui::Iptu {

// The band editors ("Alíquota de IPTU", "Regra de Parcelamento", ...): the values typed on "Salvar".
std::optional<RFaixa> DialogoFaixa(TTipoFaixa ATipo, const std::optional<RFaixa>& AAtual);
// "Abrir Novo Exercício": the dates and the exercise to copy from on OK.
std::optional<RNovoExercicio> DialogoNovoExercicio(TAbrirNovoExercicioPresenter& ADialogo);

} // namespace Zuv::Ui::Iptu
