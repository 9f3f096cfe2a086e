// The document and slip lists on the list frame: "Alvarás", "ITBIs - Transmissões de Bens Imóveis",
// "Certidões de Habite-se", "DAMs - Documentos de Arrecadação Municipal" and "Certidões Negativas de Débitos
// Tributários". Their rules are the presenters'.
#pragma once
#include <memory>
#include "UFListaBase.h"
#include "UFListasDocumentos.Presenter.h"

namespace Zuv::Ui::Documents {

class TFListaDocumentos : public Zuv::Ui::TFListaBase {
    Q_OBJECT
public:
    TFListaDocumentos(TTipoDocumentoLista ATipo, QWidget* AParent, Zuv::Ui::TcxGridManager* AManager);
    TListaDocumentosPresenter& Presenter() { return *FPresenter; }

private:
    std::unique_ptr<TListaDocumentosPresenter> FPresenter;
};

class TFAlvaras : public TFListaDocumentos {
    Q_OBJECT
public:
    explicit TFAlvaras(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AManager = nullptr)
        : TFListaDocumentos(TTipoDocumentoLista::Alvara, AParent, AManager) {}
};

class TFITBIs : public TFListaDocumentos {
    Q_OBJECT
public:
    explicit TFITBIs(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AManager = nullptr)
        : TFListaDocumentos(TTipoDocumentoLista::Itbi, AParent, AManager) {}
};

class TFHabites : public TFListaDocumentos {
    Q_OBJECT
public:
    explicit TFHabites(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AManager = nullptr)
        : TFListaDocumentos(TTipoDocumentoLista::Habite, AParent, AManager) {}
};

// The slip list; its debt mode is set through the properties before it shows (an opener by class name).
class TFDAMs : public Zuv::Ui::TFListaBase {
    Q_OBJECT
    Q_PROPERTY(int id_contribuinte READ IdContribuinte WRITE SetIdContribuinte)
    Q_PROPERTY(bool consulta_debito READ ConsultaDebito WRITE SetConsultaDebito)
    Q_PROPERTY(QString data_vencimento READ DataVencimento WRITE SetDataVencimento)
public:
    explicit TFDAMs(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AManager = nullptr);
    TDAMsPresenter& Presenter() { return *FPresenter; }

    int IdContribuinte() const { return FPresenter->id_contribuinte; }
    void SetIdContribuinte(int AId) { FPresenter->id_contribuinte = AId; }
    bool ConsultaDebito() const { return FPresenter->consulta_debito; }
    void SetConsultaDebito(bool A) { FPresenter->consulta_debito = A; }
    QString DataVencimento() const { return QString::fromStdString(FPresenter->data_vencimento); }
    void SetDataVencimento(const QString& A) { FPresenter->data_vencimento = A.toStdString(); }

private:
    std::unique_ptr<TDAMsPresenter> FPresenter;
};

class TFCertidoesNegativas : public Zuv::Ui::TFListaBase {
    Q_OBJECT
public:
    explicit TFCertidoesNegativas(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AManager = nullptr);
    TCertidoesNegativasPresenter& Presenter() { return *FPresenter; }

private:
    std::unique_ptr<TCertidoesNegativasPresenter> FPresenter;
};

} // namespace Zuv::Ui::Documents
