// The baseline of the whole-process benchmark: the least a Qt Widgets program with the client's main window
// does. A main window of the client's size with a menu bar, a folder tree, a list with columns and a status
// bar, in Japanese as the client is, and nothing else: no network, no settings, no tray, no sound.

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("一覧"));
    window.menuBar()
        ->addMenu(QStringLiteral("ファイル(&F)"))
        ->addAction(QStringLiteral("終了(&X)"), &app, &QApplication::quit);

    auto* splitter = new QSplitter(&window);
    auto* tree = new QTreeWidget(splitter);
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("フォルダ")});
    for (const char* name : {"受信", "送信", "保存"})
        new QTreeWidgetItem(root, {QString::fromUtf8(name)});
    tree->expandAll();

    auto* list = new QTreeWidget(splitter);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("種別"), QStringLiteral("相手先"), QStringLiteral("件名"),
                           QStringLiteral("ページ"), QStringLiteral("サイズ"), QStringLiteral("受信日時")});
    list->header()->setSectionsClickable(true);
    splitter->setSizes({180, 550});
    window.setCentralWidget(splitter);
    window.statusBar()->showMessage(QStringLiteral("準備完了"));

    // The client's main window at start: a 734 x 531 client area below the menu bar.
    window.resize(734, 531 + window.menuBar()->sizeHint().height());
    window.show();
    return QApplication::exec();
}
