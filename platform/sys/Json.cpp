// platform/sys/Json.cpp — JSON through QtCore's parser, converted to TJson.
#include "platform/sys/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Parses JSON text with Qt and copies the result into TJson nodes that no longer depend on Qt.
// ParseJson checks the size, lets QJsonDocument parse and passes the root to Convert, which calls
// itself for array items and object members. A JSON null keeps the default Kind, jNull.
TJson Convert(const QJsonValue& V) {
  TJson R;
  switch (V.type()) {
    case QJsonValue::Bool: R.Kind = TJson::jBool; R.Bool = V.toBool(); break;
    case QJsonValue::Double: R.Kind = TJson::jNumber; R.Number = V.toDouble(); break;
    case QJsonValue::String: R.Kind = TJson::jString; R.Str = V.toString().toStdString(); break;
    case QJsonValue::Array:
      R.Kind = TJson::jArray;
      for (const auto& I : V.toArray()) R.Items.push_back(Convert(I));
      break;
    case QJsonValue::Object: {
      R.Kind = TJson::jObject;
      const QJsonObject O = V.toObject();
      for (auto It = O.begin(); It != O.end(); ++It) R.Members.push_back({It.key().toStdString(), Convert(It.value())});
      break;
    }
    default: break;
  }
  return R;
}

}  // namespace

// Compares names exactly, case included. The pointer leads into this node, so it holds only while
// Members stays unchanged.
const TJson* TJson::Member(const std::string& Name) const {
  if (Kind != jObject) return nullptr;
  for (const auto& M : Members)
    if (M.Name == Name) return &M.Value;
  return nullptr;
}

bool ParseJson(const std::string& Text, TJson& Out, size_t MaxBytes) {
  if (Text.size() > MaxBytes) return false;
  QJsonParseError Err;
  // fromRawData does not copy the bytes, so Text must stay alive and unchanged during the parse.
  const QJsonDocument D = QJsonDocument::fromJson(QByteArray::fromRawData(Text.data(), (qsizetype)Text.size()), &Err);
  if (Err.error != QJsonParseError::NoError) return false;
  Out = D.isArray() ? Convert(D.array()) : Convert(D.object());
  return true;
}
