// Names of OPC UA status codes and their mapping to OPC quality words.
#include "io/opcua_status.h"

#include <array>
#include <cstdio>
#include <utility>

namespace velmora::opcua {
namespace {

// One row of the name table: a base status code, with its low 16 bits zero, and its printable
// name.
struct Named {
  StatusCode code;
  const char* name;
};

// StatusText scans this front to back. Each code here has its low 16 bits zero, so it matches any
// status whose StatusBase equals it; kGood is 0, so any status whose top 16 bits are zero prints
// as Good.
constexpr std::array kNames{
    Named{kGood, "Good"},
    Named{kGoodLocalOverride, "GoodLocalOverride"},
    Named{kUncertain, "Uncertain"},
    Named{kUncertainNoCommunicationLastUsableValue, "UncertainNoCommunicationLastUsableValue"},
    Named{kUncertainLastUsableValue, "UncertainLastUsableValue"},
    Named{kUncertainSensorNotAccurate, "UncertainSensorNotAccurate"},
    Named{kUncertainEngineeringUnitsExceeded, "UncertainEngineeringUnitsExceeded"},
    Named{kUncertainSubNormal, "UncertainSubNormal"},
    Named{kBad, "Bad"},
    Named{kBadUnexpectedError, "BadUnexpectedError"},
    Named{kBadInternalError, "BadInternalError"},
    Named{kBadOutOfMemory, "BadOutOfMemory"},
    Named{kBadResourceUnavailable, "BadResourceUnavailable"},
    Named{kBadCommunicationError, "BadCommunicationError"},
    Named{kBadEncodingError, "BadEncodingError"},
    Named{kBadDecodingError, "BadDecodingError"},
    Named{kBadEncodingLimitsExceeded, "BadEncodingLimitsExceeded"},
    Named{kBadUnknownResponse, "BadUnknownResponse"},
    Named{kBadTimeout, "BadTimeout"},
    Named{kBadServiceUnsupported, "BadServiceUnsupported"},
    Named{kBadShutdown, "BadShutdown"},
    Named{kBadServerNotConnected, "BadServerNotConnected"},
    Named{kBadServerHalted, "BadServerHalted"},
    Named{kBadNothingToDo, "BadNothingToDo"},
    Named{kBadTooManyOperations, "BadTooManyOperations"},
    Named{kBadCertificateInvalid, "BadCertificateInvalid"},
    Named{kBadSecurityChecksFailed, "BadSecurityChecksFailed"},
    Named{kBadCertificateUntrusted, "BadCertificateUntrusted"},
    Named{kBadUserAccessDenied, "BadUserAccessDenied"},
    Named{kBadIdentityTokenInvalid, "BadIdentityTokenInvalid"},
    Named{kBadIdentityTokenRejected, "BadIdentityTokenRejected"},
    Named{kBadSecureChannelIdInvalid, "BadSecureChannelIdInvalid"},
    Named{kBadNonceInvalid, "BadNonceInvalid"},
    Named{kBadSessionIdInvalid, "BadSessionIdInvalid"},
    Named{kBadSessionClosed, "BadSessionClosed"},
    Named{kBadSessionNotActivated, "BadSessionNotActivated"},
    Named{kBadNoCommunication, "BadNoCommunication"},
    Named{kBadWaitingForInitialData, "BadWaitingForInitialData"},
    Named{kBadNodeIdInvalid, "BadNodeIdInvalid"},
    Named{kBadNodeIdUnknown, "BadNodeIdUnknown"},
    Named{kBadAttributeIdInvalid, "BadAttributeIdInvalid"},
    Named{kBadIndexRangeInvalid, "BadIndexRangeInvalid"},
    Named{kBadIndexRangeNoData, "BadIndexRangeNoData"},
    Named{kBadDataEncodingInvalid, "BadDataEncodingInvalid"},
    Named{kBadDataEncodingUnsupported, "BadDataEncodingUnsupported"},
    Named{kBadNotReadable, "BadNotReadable"},
    Named{kBadNotWritable, "BadNotWritable"},
    Named{kBadOutOfRange, "BadOutOfRange"},
    Named{kBadNotSupported, "BadNotSupported"},
    Named{kBadWriteNotSupported, "BadWriteNotSupported"},
    Named{kBadTypeMismatch, "BadTypeMismatch"},
    Named{kBadTcpMessageTypeInvalid, "BadTcpMessageTypeInvalid"},
    Named{kBadTcpSecureChannelUnknown, "BadTcpSecureChannelUnknown"},
    Named{kBadTcpMessageTooLarge, "BadTcpMessageTooLarge"},
    Named{kBadTcpNotEnoughResources, "BadTcpNotEnoughResources"},
    Named{kBadTcpInternalError, "BadTcpInternalError"},
    Named{kBadTcpEndpointUrlInvalid, "BadTcpEndpointUrlInvalid"},
    Named{kBadRequestTimeout, "BadRequestTimeout"},
    Named{kBadSecureChannelClosed, "BadSecureChannelClosed"},
    Named{kBadSecureChannelTokenUnknown, "BadSecureChannelTokenUnknown"},
    Named{kBadSequenceNumberInvalid, "BadSequenceNumberInvalid"},
    Named{kBadConfigurationError, "BadConfigurationError"},
    Named{kBadNotConnected, "BadNotConnected"},
    Named{kBadDeviceFailure, "BadDeviceFailure"},
    Named{kBadSensorFailure, "BadSensorFailure"},
    Named{kBadOutOfService, "BadOutOfService"},
    Named{kBadConnectionClosed, "BadConnectionClosed"},
    Named{kBadInvalidState, "BadInvalidState"},
    Named{kBadRequestTooLarge, "BadRequestTooLarge"},
    Named{kBadResponseTooLarge, "BadResponseTooLarge"},
    Named{kBadProtocolVersionUnsupported, "BadProtocolVersionUnsupported"},
    Named{kBadSecurityModeRejected, "BadSecurityModeRejected"},
    Named{kBadSecurityPolicyRejected, "BadSecurityPolicyRejected"},
    Named{kBadApplicationSignatureInvalid, "BadApplicationSignatureInvalid"},
};

// OPC quality sub-status values (bits 2..5 of the quality word).
constexpr uint16_t kQualityGood = 0xC0;
// Each word keeps its two low bits zero so QualityOfStatus can OR the limit bits into them. The
// byte's top two bits carry the quality: 11 for Good (0xC0, 0xD8), 01 for Uncertain (0x40 to 0x58)
// and 00 for Bad (0x00 to 0x20).
constexpr uint16_t kQualityLocalOverride = 0xD8;
constexpr uint16_t kQualityUncertain = 0x40;
constexpr uint16_t kQualityLastUsable = 0x44;
constexpr uint16_t kQualitySensorCal = 0x50;
constexpr uint16_t kQualityEguExceeded = 0x54;
constexpr uint16_t kQualitySubNormal = 0x58;
constexpr uint16_t kQualityBad = 0x00;
constexpr uint16_t kQualityConfigError = 0x04;
constexpr uint16_t kQualityNotConnected = 0x08;
constexpr uint16_t kQualityDeviceFailure = 0x0C;
constexpr uint16_t kQualitySensorFailure = 0x10;
constexpr uint16_t kQualityCommFailure = 0x18;
constexpr uint16_t kQualityOutOfService = 0x1C;
constexpr uint16_t kQualityWaitingForInitialData = 0x20;

}  // namespace

std::string StatusText(StatusCode s) {
  char hex[16];
  // The hex text shows the full status, info bits included, while the name is looked up by
  // StatusBase alone: 0x80340400 gives "BadNodeIdUnknown (0x80340400)".
  std::snprintf(hex, sizeof hex, "0x%08X", s);
  for (const Named& n : kNames)
    if (n.code == StatusBase(s)) return std::string(n.name) + " (" + hex + ")";
  // Codes not in the table fall back to their severity from the top two bits: 0x80AB0000 gives
  // "Bad (0x80AB0000)" and 0x40AB0000 gives "Uncertain (0x40AB0000)".
  const char* severity = IsGood(s) ? "Good" : IsUncertain(s) ? "Uncertain" : "Bad";
  return std::string(severity) + " (" + hex + ")";
}

uint16_t QualityOfStatus(StatusCode s) {
  // Bits 8 and 9 of the status are copied into bits 0 and 1 of the quality word, the slots the
  // kQuality values leave zero. Example: 0x40900200 gives limits 2 and base
  // kUncertainLastUsableValue, so the result is 0x44 | 2 = 0x46.
  const auto limits = static_cast<uint16_t>((s >> 8) & 0x3);
  const StatusCode base = StatusBase(s);
  // Bad 0x00 is only the starting value; every branch below assigns `quality` again.
  uint16_t quality = kQualityBad;
  // Only the severity bits decide this branch, so every Good code except kGoodLocalOverride, named
  // or not, becomes 0xC0.
  if (IsGood(s)) {
    quality = base == kGoodLocalOverride ? kQualityLocalOverride : kQualityGood;
  } else if (IsUncertain(s)) {
    // Both last-usable-value codes share one sub-status; any other Uncertain code, unnamed ones
    // included, falls to plain 0x40.
    switch (base) {
      case kUncertainLastUsableValue:
      case kUncertainNoCommunicationLastUsableValue:
        quality = kQualityLastUsable;
        break;
      case kUncertainSensorNotAccurate:
        quality = kQualitySensorCal;
        break;
      case kUncertainEngineeringUnitsExceeded:
        quality = kQualityEguExceeded;
        break;
      case kUncertainSubNormal:
        quality = kQualitySubNormal;
        break;
      default:
        quality = kQualityUncertain;
    }
  } else {
    // IsBad covers severities 10 and 11, so this else takes both. Node id errors count as
    // configuration errors and six channel and connection codes as communication failure; every
    // other Bad code gives plain 0x00.
    switch (base) {
      case kBadConfigurationError:
      case kBadNodeIdUnknown:
      case kBadNodeIdInvalid:
        quality = kQualityConfigError;
        break;
      case kBadNotConnected:
        quality = kQualityNotConnected;
        break;
      case kBadDeviceFailure:
        quality = kQualityDeviceFailure;
        break;
      case kBadSensorFailure:
        quality = kQualitySensorFailure;
        break;
      case kBadNoCommunication:
      case kBadCommunicationError:
      case kBadTimeout:
      case kBadServerNotConnected:
      case kBadConnectionClosed:
      case kBadSecureChannelClosed:
        quality = kQualityCommFailure;
        break;
      case kBadOutOfService:
        quality = kQualityOutOfService;
        break;
      case kBadWaitingForInitialData:
        quality = kQualityWaitingForInitialData;
        break;
      default:
        quality = kQualityBad;
    }
  }
  // Worked example: 0x80340100 has base kBadNodeIdUnknown and limits 1, so the result is 0x04 | 1
  // = 0x05.
  return static_cast<uint16_t>(quality | limits);
}

// Only the base is compared, so info bits never change the answer. Besides the per-item failures
// listed, every status IsConnectionLost accepts also counts as a failed read through the default
// branch; kBadNotWritable and kBadOutOfRange, for example, are in neither list and give false.
bool IsReadFailure(StatusCode s) {
  switch (StatusBase(s)) {
    case kBadNodeIdInvalid:
    case kBadNodeIdUnknown:
    case kBadAttributeIdInvalid:
    case kBadIndexRangeInvalid:
    case kBadIndexRangeNoData:
    case kBadDataEncodingInvalid:
    case kBadDataEncodingUnsupported:
    case kBadNotReadable:
    case kBadUserAccessDenied:
    case kBadNotSupported:
    case kBadTooManyOperations:
    case kBadNothingToDo:
    case kBadInternalError:
    case kBadOutOfMemory:
    case kBadResourceUnavailable:
      return true;
    default:
      return IsConnectionLost(s);
  }
}

// Session and channel errors (invalid or closed session, unknown channel token, bad sequence
// number), TCP-level errors, timeouts and decoding failures all count as a lost connection.
// Certificate and identity errors such as kBadCertificateUntrusted are not listed and give false.
bool IsConnectionLost(StatusCode s) {
  switch (StatusBase(s)) {
    case kBadCommunicationError:
    case kBadDecodingError:
    case kBadEncodingLimitsExceeded:
    case kBadUnknownResponse:
    case kBadTimeout:
    case kBadShutdown:
    case kBadServerNotConnected:
    case kBadServerHalted:
    case kBadSecureChannelIdInvalid:
    case kBadSessionIdInvalid:
    case kBadSessionClosed:
    case kBadSessionNotActivated:
    case kBadTcpMessageTypeInvalid:
    case kBadTcpSecureChannelUnknown:
    case kBadTcpMessageTooLarge:
    case kBadTcpNotEnoughResources:
    case kBadTcpInternalError:
    case kBadRequestTimeout:
    case kBadSecureChannelClosed:
    case kBadSecureChannelTokenUnknown:
    case kBadSequenceNumberInvalid:
    case kBadConnectionClosed:
    case kBadInvalidState:
      return true;
    default:
      return false;
  }
}

}  // namespace velmora::opcua
