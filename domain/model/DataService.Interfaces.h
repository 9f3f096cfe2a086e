// The desktop's per-entity service contracts: what screens, threads and printing code ask of the taxation
// data.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Di.Types.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace Vantrel::Persistence {
class IQuery;
}

namespace Zuv::Model {

class TAlvara;
class TCidade;
class TContribuinte;
class TDam;
class TGrupo;
class THabite;
class TImovel;
class TIptuLancamento;
class TIptuLote;
class TItbi;
class TLogGeralSync;
class TNotaFiscal;
class TParametro;
class TParametroIptu;
class TReceita;
class TUsuario;

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Vantrel::Persistence::IDataService;
using Vantrel::Persistence::IQuery;

// A callback without arguments, run when an interactive operation has finished.
using TProc = std::function<void()>;
// The bound values of a listing statement by parameter name, as the grid manager hands them out with its
// text.
using TParametrosSql = std::vector<std::pair<std::string, TValue>>;

// The counting operations (getQtd...) take the text of one of the program's own listing statements and count
// its rows in one status; no text typed by a user may reach them.

class IDamService : public virtual IDataService<TDam> {
public:
    virtual void MostrarDAMsIPTU() = 0;
    virtual void MostrarDAMsIPTU(const std::string& tipo, int id) = 0;
    // Only slips that are not cancelled count, all in one transaction.
    virtual void IncrementarQtdEmissoes(int id_documento, int id_tipo_dam) = 0;
    virtual void IncrementarQtdEmissoes(int id_dam) = 0;
    virtual bool ExisteDAM(int id_documento, int id_tipo_dam) = 0;
    virtual int QtdDAM(int id_documento, int id_tipo_dam) = 0;
    virtual bool DAMPago(int id_documento, int id_tipo_dam) = 0;
    // Cancels the slip and makes a new one; id_dam comes back as the new slip's key.
    virtual void AlterarVencimentoGerandoNovoDAM(int& id_dam, TDateTime vencimento, const TDecimal& juros,
                                                 const TDecimal& multa, const TDecimal& multaAplicada,
                                                 bool multaPorcentagem) = 0;
    // Slips with anything paid are left as they are.
    virtual void CancelarDAM(int id_documento, int id_tipo_dam, const std::string& motivo) = 0;
    virtual void CancelarDAM(int id_dam, const std::string& motivo) = 0;
    virtual void CancelarDAMsIPTU(int id_lote_iptu, const std::string& motivo) = 0;
    virtual void DesfazerCancelamentoDAM(int id_dam, const std::string& motivo) = 0;
    virtual void DesfazerCancelamentoDAM(int id_documento, int id_tipo_dam, const std::string& motivo) = 0;
    virtual int QtdDAMsPagosIPTULote(int id_lote_iptu) = 0;
    virtual bool PossuiReceita(const std::shared_ptr<TDam>& dam) = 0;
    virtual void ImprimirDAM(int _id_dam, bool _vias_dam_separadas) = 0;
    virtual int getQtdDAMsPagos(const std::string& _sql) = 0;
    virtual int getQtdDAMsEmitidos(const std::string& _sql) = 0;
    virtual int getQtdDAMsLancados(const std::string& _sql) = 0;
    virtual int getQtdDAMsCancelados(const std::string& _sql) = 0;
    virtual void ExportarReceitasTributarias(TDateTime D1, TDateTime D2) = 0;
    virtual std::string PixQRCodeStatus(int IdDam) = 0;
    virtual void PixGerarQRCode(int IdDam) = 0;
    virtual void PixGerarQRCode(int AIdDocumento, int AIdTipoDam) = 0;
    virtual void PixCancelarQRCode(int IdDam) = 0;
    // True only when the Pix charge was concluded and the slip settled.
    virtual bool PixDarBaixaQRCode(int IdDam) = 0;
};

// Dated values come from the table in force on the date; with no such table they are 0.
class IReceitaService : public virtual IDataService<TReceita> {
public:
    virtual std::string getNome(int _id_receita) = 0;
    virtual TDecimal getValorTetoINSS(TDateTime data) = 0;
    virtual TDecimal getValorAliquotaINSS(TDateTime data) = 0;
    virtual TDecimal getValorDeducaoSimplificada(TDateTime data) = 0;
    virtual TDecimal getValorAliquotaIRPJ(TDateTime data) = 0;
    virtual TDecimal getValorAliquotaIRPF(TDateTime data, const TDecimal& valor) = 0;
    virtual TDecimal getValorDeducaoIRPF(TDateTime data, const TDecimal& valor) = 0;
    virtual std::string getMotivoNaoCobrancaINSS(TDateTime data) = 0;
    virtual std::string getMotivoNaoCobrancaIRPF(TDateTime data, const TDecimal& valor) = 0;
    virtual std::string getMotivoNaoCobrancaIRPJ(TDateTime data) = 0;
    virtual TDecimal getValorUFIR(TDateTime data) = 0;
    // An unset code is shown to the user as missing from the parameters.
    virtual bool ExisteReceita(std::optional<int> id_receita, const std::string& nome_receita) = 0;
    // Another table of that date than the given row; any table when the key is below 1.
    virtual bool ExisteTabelaIR(TDateTime data, int id_ir) = 0;
    virtual bool ExisteTabelaINSS(TDateTime data, int id_inss) = 0;
    virtual bool ExisteTabelaUFIR(TDateTime data, int id_ufir) = 0;
};

// A current property is the highest SEQUENCIAL of its code, unless that version is cancelled.
class IImovelService : public virtual IDataService<TImovel> {
public:
    virtual void EditarImovel(int id_imovel, const TProc& Callback) = 0;
    virtual void EditarImovel(int id_imovel, const TProc& Callback, bool ManterSequencial) = 0;
    virtual void EditarImovel(const std::shared_ptr<TImovel>& imovel, const TProc& Callback) = 0;
    virtual void EditarImovel(const std::shared_ptr<TImovel>& imovel, const TProc& Callback,
                              bool ManterSequencial) = 0;
    virtual void EditarImovel(const std::shared_ptr<TImovel>& imovel, const TProc& Callback,
                              bool ManterSequencial, bool Modal) = 0;
    virtual std::string GetIdItem(const std::string& fator, int cod_item) = 0;
    virtual int getProxCodigoImovel() = 0;
    virtual int getProxCodigoImovel(bool AIncValue) = 0;
    virtual int getSequencialAtual(int ACodigoImovel) = 0;
    virtual int getProxSequencial(int ACodigoImovel) = 0;
    virtual void AlterarProprietario(int AIdItbi, int AIdImovel, int ANovoProprietarioId) = 0;
    // The cancelled ITBI's seller owns the property again: the same new version and history row, the history
    // saying the ITBI was cancelled.
    virtual void RestaurarProprietario(int AIdItbi, int AIdImovel, int AProprietarioId) = 0;
    // Cancelling stores a new version of the property; the history stays.
    virtual void CancelarImovel(int AIdImovel, int AIdMotivoCancelamento) = 0;
    virtual bool ExisteIPTULancado(int ACodigoImovel) = 0;
    virtual bool ExisteDebito(int ACodigoImovel) = 0;
    virtual bool ExisteImovel(int distrito, int setor, int quadra, int lote, int unidade,
                              int ACodigoImovel) = 0;
    virtual std::string GetSenhaWeb(const std::shared_ptr<TImovel>& imovel) = 0;
    // Runs on the caller's query, so it joins the caller's transaction.
    virtual void SalvarSenhaImovel(int ACodigoImovel, const std::string& senha,
                                   const std::shared_ptr<IQuery>& Query) = 0;
    virtual bool podeAlterarProprietario(int id_imovel) = 0;
    virtual bool podeCancelar(int id_imovel) = 0;
    virtual bool podeCancelar(const std::shared_ptr<TImovel>& imovel) = 0;
    // _sql is the property list's statement and _params its bound values; its rows are counted by COMANDO.
    virtual int getQtdImoveisAtivos(const std::string& _sql, const TParametrosSql& _params = {}) = 0;
    virtual int getQtdImoveisCancelados(const std::string& _sql, const TParametrosSql& _params = {}) = 0;
    virtual std::string LocalizacaoCartografica(int AIdImovel) = 0;
    virtual std::string LocalizacaoCartografica(int distrito, int setor, int quadra, int lote,
                                                int unidade) = 0;
    virtual std::string getMenorLocalizacaoCartografica() = 0;
    virtual std::string getMaiorLocalizacaoCartografica() = 0;
    // Both ends of the range are included.
    virtual int qtdImoveisNaFaixa(int distrito1, int setor1, int quadra1, int lote1, int unidade1,
                                  int distrito2, int setor2, int quadra2, int lote2, int unidade2) = 0;
    virtual int qtdLancamentos(int id_lote) = 0;
    virtual int qtdLancamentosPorStatus(int id_lote, const std::string& status) = 0;
    virtual std::string getIdFatorLocalizacao(const std::string& fator) = 0;
};

class IIptuLoteService : public virtual IDataService<TIptuLote> {
public:
    virtual void AlterarLinhasDAM(int ALoteId, const std::string& ALinha1, const std::string& ALinha2) = 0;
    virtual std::string Linha1(int ALoteId) = 0;
    virtual std::string Linha2(int ALoteId) = 0;
    virtual std::shared_ptr<TIptuLote> FindByLancamento(int AIdLancamento) = 0;
    virtual bool AtualizarVencimentoLote(int id_lote) = 0;
    virtual void ExecuteProcedureIptuLoteProcessa(int AIdLote) = 0;
    virtual bool CancelarLote(int id_lote) = 0;
    virtual bool CancelarEmissao(int id_lote) = 0;
    // id_lancamento 0 stands for every assessment of the batch.
    virtual bool CancelarEmissao(int id_lote, int id_lancamento) = 0;
    virtual bool LotePossuiLancamentosEmitidos(int id_lote) = 0;
};

class IIptuLancamentoService : public virtual IDataService<TIptuLancamento> {
public:
    virtual void CancelarLancamento(int id_lancamento) = 0;
};

class IParametroIptuService : public virtual IDataService<TParametroIptu> {
public:
    virtual bool ExercicioEncerrado(TDateTime data_exercicio) = 0;
    virtual bool ExisteDataExercicio(TDateTime data) = 0;
    virtual bool ExisteExercicio() = 0;
    virtual bool ExisteExercicioAberto() = 0;
    virtual TDateTime PegarUltimoExercício() = 0;
    virtual void ProcessarNovoExercicio(TDateTime data_exercicio, TDateTime data_referencia) = 0;
    // CopiarDoExercicio names the tax year whose settings, formulas, factor values and rules are copied.
    virtual void ProcessarNovoExercicio(TDateTime data_exercicio, TDateTime data_referencia,
                                        const TValue& CopiarDoExercicio) = 0;
    virtual bool PodeExcluirExercicio(TDateTime data_exercicio) = 0;
    virtual void ExcluirExercicio(TDateTime data_exercicio) = 0;
    virtual void InserirValoresIniciaisFatoresTerrenoEdificacao() = 0;
};

// The four issued documents share the issue dialog; each implementation checks its own issue permission.
template <class T> class IDocumentoService : public virtual IDataService<T> {
public:
    virtual void DialogoEmissao(int AId, bool AMostrarDocumento) = 0;
};

class INotaFiscalService : public virtual IDocumentoService<TNotaFiscal> {
public:
    virtual TDecimal GetTotalContribuicaoInss(int AIdContribuinte, int AAno, int AMes) = 0;
    virtual std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(int AIdContribuinte, int AAno,
                                                                      int AMes) = 0;
    virtual int getIdNotaFiscal(int _codigo) = 0;
    virtual int getCodigoNotaFiscal(int _id) = 0;
    virtual int getProxCodigoNotaFiscal(TDateTime ADataEmissao) = 0;
    virtual bool ExisteCodigoAutomatico(int ACodigoAutomatico) = 0;
    virtual bool CodigoAutomaticoForaDeOrdem(TDateTime AData, int ACodigoAutomatico) = 0;
    virtual bool ExisteNotaComDataMenorECodigoMaior(TDateTime AData, int ACodigoAutomatico) = 0;
    virtual bool ExisteNotaComDataMaiorECodigoMenor(TDateTime AData, int ACodigoAutomatico) = 0;
    virtual int getIdTomador(int _id_nota_fiscal) = 0;
    // _sql is the invoice list's statement and _params its bound values; its rows are counted by STATUS.
    virtual int getQtdNotasEmitidas(const std::string& _sql, const TParametrosSql& _params = {}) = 0;
    virtual int getQtdNotasLancadas(const std::string& _sql, const TParametrosSql& _params = {}) = 0;
    virtual int getQtdNotasCanceladas(const std::string& _sql, const TParametrosSql& _params = {}) = 0;
    virtual void deletarServicos(int _id_nota_fiscal) = 0;
    virtual void EmitirNotaFiscal(int _id_nota, bool _imprimir_nota, bool _imprimir_op, bool _imprimir_dam,
                                  bool _vias_dam_separadas, const std::string& _imprimir_tipo_recibo) = 0;
    virtual void IncrementarQtdEmissoes(int id_nota_fiscal) = 0;
    virtual void AlterarStatus(const std::string& status, int id_nota_fiscal) = 0;
    virtual void SalvarDAM(int _id_nota_fiscal) = 0;
    virtual bool CancelarNota(int _id_nota_fiscal) = 0;
    virtual bool DesfazerCancelamentoNota(int _id_nota_fiscal) = 0;
    // AModoManual: the user started the transmission, rather than the program on its own.
    virtual bool AdnTransmitirNota(int AIdNota, bool AModoManual) = 0;
    virtual bool AdnCancelarNota(const std::shared_ptr<TNotaFiscal>& ANota,
                                 const std::string& AMotivoCancelamento) = 0;
};

class IAlvaraService : public virtual IDocumentoService<TAlvara> {
public:
    virtual void EmitirAlvara(int _id_alvara, bool _imprimir_alvara, bool _imprimir_dam,
                              bool _vias_dam_separadas) = 0;
    virtual void SalvarDAM(int _id_alvara) = 0;
    virtual bool CancelarAlvara(int _id_alvara) = 0;
    virtual void IncrementarQtdEmissoes(int id_alvara) = 0;
    virtual void AlterarStatus(const std::string& status, int _id_alvara) = 0;
    virtual int getQtdAlvarasEmitidos(const std::string& _sql) = 0;
    virtual int getQtdAlvarasLancados(const std::string& _sql) = 0;
    virtual int getQtdAlvarasCancelados(const std::string& _sql) = 0;
};

class IItbiService : public virtual IDocumentoService<TItbi> {
public:
    virtual void EmitirITBI(int _id_itbi, bool _imprimir_itbi, bool _imprimir_dam,
                            bool _vias_dam_separadas) = 0;
    virtual void SalvarDAM(int _id_itbi) = 0;
    // Cancelling gives the property back to _id_proprietario.
    virtual bool CancelarITBI(int _id_itbi, int _id_imovel, int _id_proprietario) = 0;
    virtual void IncrementarQtdEmissoes(int id_itbi) = 0;
    virtual void AlterarStatus(const std::string& status, int id_itbi) = 0;
    virtual int getQtdITBIsEmitidos(const std::string& _sql) = 0;
    virtual int getQtdITBIsLancados(const std::string& _sql) = 0;
    virtual int getQtdITBIsCancelados(const std::string& _sql) = 0;
};

class IHabiteService : public virtual IDocumentoService<THabite> {
public:
    virtual void EmitirHabite(int _id_habite, bool _imprimir_habite, bool _imprimir_dam,
                              bool _vias_dam_separadas) = 0;
    virtual void SalvarDAM(int _id_habite) = 0;
    virtual bool CancelarHabite(int _id_habite) = 0;
    virtual void IncrementarQtdEmissoes(int id_habite) = 0;
    virtual void AlterarStatus(const std::string& status, int id_habite) = 0;
    // The certificate numbers are the keys, so the next number is the key generator's value.
    virtual void setIdAtual(int prox_numero) = 0;
    virtual int getIdAtual() = 0;
    virtual bool ProxNumeroValido(int prox_numero) = 0;
    virtual int getQtdHabitesEmitidos(const std::string& _sql) = 0;
    virtual int getQtdHabitesLancados(const std::string& _sql) = 0;
    virtual int getQtdHabitesCancelados(const std::string& _sql) = 0;
};

class IContribuinteService : public virtual IDataService<TContribuinte> {
public:
    virtual int GetQtdContribuintesAtivos(const std::string& ASql) = 0;
    // CPF and CNPJ compare as digits only; AId not above 0 excludes nobody.
    virtual bool ExisteContribuinte(const std::string& ACpfCnpj, int AId) = 0;
    virtual std::string GetNomeContribuinte(const std::string& ACpfCnpj) = 0;
    virtual int GetIdContribuinte(const std::string& ACpfCnpj) = 0;
    virtual void DeletarContribuinte(int AIdContribuinte) = 0;
};

class IParametroService : public virtual IDataService<TParametro> {
public:
    // Refreshed from the database, so parameters changed at another station are seen.
    virtual std::shared_ptr<TParametro> getParametroFromDB() = 0;
};

class ICidadeService : public virtual IDataService<TCidade> {
public:
    virtual std::shared_ptr<TCidade> GetCidadeByIbge(const std::string& ACodigoIbge) = 0;
};

class IGrupoService : public virtual IDataService<TGrupo> {
public:
    virtual bool ExisteGrupoAdmin() = 0;
    virtual void CadastrarGrupoAdmin() = 0;
    virtual std::string GetGrupoAdmin() = 0;
};

class IUsuarioService : public virtual IDataService<TUsuario> {
public:
    // Only the password's digest is stored, never ASenha itself.
    virtual void CadastrarNovoUsuarioAdmin(const std::string& AUsuario, const std::string& AEmail,
                                           const std::string& AFone, const std::string& ASenha) = 0;
};

class ILogService : public virtual IDataService<TLogGeralSync> {
public:
    virtual bool PossuiBackupNasUltimas24horas() = 0;
    // Empty when no backup ever succeeded.
    virtual std::shared_ptr<TLogGeralSync> UltimoBackup() = 0;
};

inline constexpr const char* IDocumentoServiceGuid = "{A670F23D-FEB6-44CE-814F-0066F4B984E4}";

} // namespace Zuv::Model

ZUV_DI_INTERFACE(Zuv::Model::IDamService, "DataService.Interfaces.IDamService",
                 "{3F64981B-9D37-491B-B561-CC25540F31F5}")
ZUV_DI_INTERFACE(Zuv::Model::IReceitaService, "DataService.Interfaces.IReceitaService",
                 "{7912EFDB-18C3-4E99-BC61-C2BDDC545B0E}")
ZUV_DI_INTERFACE(Zuv::Model::IImovelService, "DataService.Interfaces.IImovelService",
                 "{A4D017A1-B016-44C8-A78D-BB7C6539426C}")
ZUV_DI_INTERFACE(Zuv::Model::IIptuLoteService, "DataService.Interfaces.IIptuLoteService",
                 "{07B90FF4-DC46-466C-82D3-FEBC73B25106}")
ZUV_DI_INTERFACE(Zuv::Model::IIptuLancamentoService, "DataService.Interfaces.IIptuLancamentoService",
                 "{3DF9D658-626B-4281-8074-1F68AB65467D}")
ZUV_DI_INTERFACE(Zuv::Model::IParametroIptuService, "DataService.Interfaces.IParametroIptuService",
                 "{63AC82F2-7A36-448D-A9EE-2DFBB70EBFF3}")
ZUV_DI_INTERFACE(Zuv::Model::INotaFiscalService, "DataService.Interfaces.INotaFiscalService",
                 "{CF55B319-A7F7-41B9-9336-659AF6986410}")
ZUV_DI_INTERFACE(Zuv::Model::IAlvaraService, "DataService.Interfaces.IAlvaraService",
                 "{3109AFF6-AF9E-4853-8AA0-D7F466F2EC4E}")
ZUV_DI_INTERFACE(Zuv::Model::IItbiService, "DataService.Interfaces.IItbiService",
                 "{4606881F-E688-4489-BB91-E6E35652C0E2}")
ZUV_DI_INTERFACE(Zuv::Model::IHabiteService, "DataService.Interfaces.IHabiteService",
                 "{18F04F4A-B91C-4516-9987-C0AEE11EC0A1}")
ZUV_DI_INTERFACE(Zuv::Model::IContribuinteService, "DataService.Interfaces.IContribuinteService",
                 "{87116751-07C7-434C-B7C9-CB450182B337}")
ZUV_DI_INTERFACE(Zuv::Model::IParametroService, "DataService.Interfaces.IParametroService",
                 "{4F1DDCFC-0F82-4CEE-9111-1B84B9461192}")
ZUV_DI_INTERFACE(Zuv::Model::ICidadeService, "DataService.Interfaces.ICidadeService",
                 "{5B241024-A785-4CA0-AE61-A3E2F5361A35}")
ZUV_DI_INTERFACE(Zuv::Model::IGrupoService, "DataService.Interfaces.IGrupoService",
                 "{614F42AB-3C89-4D08-B11B-A8F257110899}")
ZUV_DI_INTERFACE(Zuv::Model::IUsuarioService, "DataService.Interfaces.IUsuarioService",
                 "{9560DA1B-423D-46DE-9C2F-27E1203FD841}")
ZUV_DI_INTERFACE(Zuv::Model::ILogService, "DataService.Interfaces.ILogService",
                 "{5914097E-5BB5-458A-BD13-17C8F153CF54}")

// One GUID for every entity, as with IDataService<T>: a query by GUID cannot tell the documents apart.
template <class T> struct Platform::Di::TTypeDecl<Zuv::Model::IDocumentoService<T>> {
    static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Interface;
    static std::string QualifiedName() {
        return "DataService.Interfaces.IDocumentoService<" + ::Platform::Di::QualifiedNameOf<T>() + ">";
    }
    static constexpr const char* GuidText = Zuv::Model::IDocumentoServiceGuid;
};
