/*
 * Gathers the fixed message texts of the service, so that every handler refusing for the same
 * reason can answer with the same wording.
 */
#pragma once

#include <QString>

namespace KestrelSim::Texts {

// The service's own messages ("msg").
inline const QString session = QStringLiteral("セッションが無効です。");
inline const QString parameters = QStringLiteral("パラメータが不正です。");
inline const QString noData = QStringLiteral("データが存在しません。");
inline const QString loginRefused = QStringLiteral("電話番号またはパスワードが正しくありません。");
inline const QString disabled = QStringLiteral("アカウントが無効・停止状態です。");
inline const QString suspended = QStringLiteral("サービスを停止しています。");
inline const QString badFile = QStringLiteral("ファイルが不正です。");
// For a data_size that differs from the TIFF's page count; a file without a countable page gets
// badFile instead.
inline const QString pageCount = QStringLiteral("ページ数が一致しません。");
inline const QString busy = QStringLiteral("System Busy");
inline const QString unknownPath = QStringLiteral("指定されたURLは存在しません。");

} // namespace KestrelSim::Texts
