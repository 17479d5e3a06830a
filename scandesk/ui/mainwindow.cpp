/*
 * Builds the main window from four panes in nested splitters, centres it on the primary screen and
 * connects the panes' signals to one another, so the panes talk only through this wiring. The left
 * pane is also published through g_pLeftWidget before the top pane, which receives it, is built.
 * Closing is refused while a scan runs, and the user is asked before unsaved pages are dropped;
 * otherwise settings are saved, the list is cleared and the scan log is removed. In embedded mode
 * the window really closes and the web side is told; otherwise it is only hidden.
 */
#include "mainwindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QStyle>

#include "bottomwidget.h"
#include "appglobals.h"
#include "dataobj.h"
#include "editlabel.h"
#include "informationlabel.h"
#include "leftwidget.h"
#include "logging.h"
#include "mainwidget.h"
#include "scanobj.h"
#include "straightenlabel.h"
#include "topwidget.h"
#include "uitranslation.h"
#include "usbcontext.h"
#include "xmessagebox.h"

MainWindow *g_pMainWindow = nullptr;

// Resources of a static library are registered by name from outside any
// namespace.
static void InitImageResources()
{
    Q_INIT_RESOURCE(scandesk);
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    // The resources are registered before any pane is created.
    InitImageResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(UiDisplay(g_strTitle));

    m_pLeft = new LeftWidget;
    // The global is set before TopWidget is constructed with the left pane.
    g_pLeftWidget = m_pLeft;
    m_pTop = new TopWidget(m_pLeft);
    m_pCentre = new MainWidget;
    m_pBottom = new BottomWidget;

    // The outer vertical splitter holds the middle row over the bottom pane (8 to 1); the middle
    // row holds the left pane beside the top-and-centre column (1 to 8); that column holds the top
    // pane over the centre (1 to 5).
    auto *pOuter = new QSplitter(Qt::Vertical, this);
    auto *pMiddle = new QSplitter(Qt::Horizontal);
    m_pTopSplitter = new QSplitter(Qt::Vertical);
    m_pTopSplitter->addWidget(m_pTop);
    m_pTopSplitter->addWidget(m_pCentre);
    m_pTopSplitter->setStretchFactor(0, 1);
    m_pTopSplitter->setStretchFactor(1, 5);
    pMiddle->addWidget(m_pLeft);
    pMiddle->addWidget(m_pTopSplitter);
    pMiddle->setStretchFactor(0, 1);
    pMiddle->setStretchFactor(1, 8);
    pOuter->addWidget(pMiddle);
    pOuter->addWidget(m_pBottom);
    pOuter->setStretchFactor(0, 8);
    pOuter->setStretchFactor(1, 1);
    for (QSplitter *pSplitter : {pOuter, pMiddle, m_pTopSplitter})
        pSplitter->setHandleWidth(6);
    pOuter->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(pOuter);

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The window starts at 1024 by 600, centred within the primary screen's usable area.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(1024, 600), available));
    Wire();
    // A failed USB context is only logged; the window is still built and shown.
    if (!GetUsbContext())
        OutputString(QStringLiteral("libusb_init fail"));
}

void MainWindow::Wire()
{
    // The left pane asks through this test whether scanning is idle; its save start uses the
    // answer to decide whether page numbering may restart.
    m_pLeft->SetScanIdleTest([this] { return m_pTop->ScanState() == TopWidget::kStateIdle; });
    connect(m_pTop->Converter(), &DataObj::AddImage_sig, m_pLeft, &LeftWidget::AddImage);
    connect(m_pTop->Converter(), &DataObj::ConvertFailed_sig, m_pLeft, &LeftWidget::PageLost);
    m_pTop->Converter()->ConnectEngine(m_pTop->Engine());
    connect(m_pLeft, &LeftWidget::SetImage_sig, m_pCentre, &MainWidget::SetImage);
    connect(m_pLeft, &LeftWidget::SetImageInfo_sig, m_pCentre->InformationPanel(), &InformationLabel::SetImageInfo);
    connect(m_pLeft, &LeftWidget::ScanStatus_sig, m_pTop, &TopWidget::ScanStatusHandle);
    connect(m_pLeft, &LeftWidget::ShowTopWidget_sig, this, &MainWindow::ShowTopWidget);
    connect(m_pTop, &TopWidget::ShowTopWidget_sig, this, &MainWindow::ShowTopWidget);
    connect(m_pBottom, &BottomWidget::ShowTopWidget_sig, this, &MainWindow::ShowTopWidget);
    connect(m_pBottom, &BottomWidget::SliderChange_sig, m_pCentre, &MainWidget::SliderChange);
    connect(m_pCentre, &MainWidget::SetValueSlider_sig, m_pBottom, &BottomWidget::SetValueSlider);
    connect(m_pBottom, &BottomWidget::Information_sig, m_pCentre, &MainWidget::Information);
    connect(m_pBottom, &BottomWidget::DeleteSelectedItems_sig, m_pLeft, &LeftWidget::DeleteSelectedItems);
    connect(m_pBottom, &BottomWidget::DeleteAllItem_sig, m_pLeft, &LeftWidget::DeleteAllItem);
    connect(m_pBottom, &BottomWidget::ShowPrintDialog, m_pCentre, &MainWidget::showPrintDialog);
    connect(m_pBottom, &BottomWidget::ShowSaveDialog_sig, m_pLeft, &LeftWidget::ShowSaveDialog);
    connect(m_pBottom, &BottomWidget::RotateCurrent_sig, m_pLeft, &LeftWidget::RotateSelectedItems);
    connect(m_pBottom, &BottomWidget::RotateAll_sig, m_pLeft, &LeftWidget::RotateAll);
    connect(m_pBottom, &BottomWidget::Edit_sig, m_pCentre, &MainWidget::Edit);
    connect(m_pCentre->EditPanel()->Straightener(), &StraightenLabel::StraightenRotate_sig, m_pLeft,
            &LeftWidget::StraightenRotate);
    connect(m_pCentre, &MainWidget::cutImage_sig, m_pLeft, &LeftWidget::Crop);
    connect(m_pCentre, &MainWidget::fillWhite_sig, m_pLeft, &LeftWidget::fillImgWhite);
    connect(m_pBottom, &BottomWidget::ShowWipeImgDlg_sig, m_pCentre, &MainWidget::showOrHideWipeImgDlg);
    connect(m_pBottom, &BottomWidget::recoveryImg_sig, m_pLeft, &LeftWidget::recoveryImg);
}

int MainWindow::TopPaneHeight() const
{
    // value(0) gives 0 if the splitter reports no sizes.
    return m_pTopSplitter->sizes().value(0);
}

void MainWindow::ShowTopWidget(int nFlag)
{
    QList<int> sizes = m_pTopSplitter->sizes();
    const int nTotal = sizes.value(0) + sizes.value(1);
    // The column's total height is kept: with 200 plus 500, collapsing gives 0 and 700, and
    // expanding gives 160 and 540.
    const int nTop = nFlag ? 160 : 0;
    m_pTopSplitter->setSizes({nTop, qMax(0, nTotal - nTop)});
}

void MainWindow::ConnectToWebServer(const QString &strUrl, const QString &strExt, const QString &strAppid)
{
    emit ConnectToWebServer_sig(strUrl, strExt, strAppid);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A close during a scan is refused and the window stays open.
    if (m_pTop->ScanState() != TopWidget::kStateIdle) {
        XMessageBox(UiText(131), 0);
        event->ignore();
        return;
    }
    // The question is only asked when pages are listed and g_bHasSavePicture is false; an answer
    // of 0 keeps the window open.
    if (!m_pLeft->Names().isEmpty() && !g_bHasSavePicture && XMessageBox(UiText(125), 1) == 0) {
        event->ignore();
        return;
    }
    // Page numbering starts again at 1 for the next session.
    g_nFileIndex = 1;
    m_pTop->SaveConfig();
    m_pLeft->DeleteAllItem2();
    const QString strScanLog = g_strDataPath + QStringLiteral("/VeloraQScanLog.txt");
    if (QFile::exists(strScanLog))
        QFile::remove(strScanLog);
    // In embedded mode the close is accepted, so the window really closes after the web side is
    // signalled.
    if (g_bSDKWeb) {
        emit SendCloseMsgWeb_sig();
        event->accept();
        return;
    }
    // Otherwise the window is hidden and the event ignored, so the window object and its state
    // survive.
    hide();
    event->ignore();
}
