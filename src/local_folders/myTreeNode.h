#pragma once

#include <QString>
#include <QTreeWidgetItem>

namespace KestrelApp {

// A node of the local folder tree. Its text is the folder's own name, so the node's path in the tree names
// the folder; pstrPath is carried but always empty.
class myTreeNode : public QTreeWidgetItem
{
public:
    explicit myTreeNode(const QString& text) : QTreeWidgetItem(QStringList{text}) {}

    QString pstrPath;
};

} // namespace KestrelApp
