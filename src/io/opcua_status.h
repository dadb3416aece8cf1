// OPC UA status codes the client meets, their names, and their OPC quality words.
#pragma once

#include <cstdint>
#include <string>

#include "io/opcua_types.h"

namespace velmora::opcua {

inline constexpr StatusCode kGood = 0x00000000;
inline constexpr StatusCode kGoodLocalOverride = 0x00960000;
inline constexpr StatusCode kUncertain = 0x40000000;
inline constexpr StatusCode kUncertainNoCommunicationLastUsableValue = 0x408F0000;
inline constexpr StatusCode kUncertainLastUsableValue = 0x40900000;
inline constexpr StatusCode kUncertainSensorNotAccurate = 0x40930000;
inline constexpr StatusCode kUncertainEngineeringUnitsExceeded = 0x40940000;
inline constexpr StatusCode kUncertainSubNormal = 0x40950000;
inline constexpr StatusCode kBad = 0x80000000;
inline constexpr StatusCode kBadUnexpectedError = 0x80010000;
inline constexpr StatusCode kBadInternalError = 0x80020000;
inline constexpr StatusCode kBadOutOfMemory = 0x80030000;
inline constexpr StatusCode kBadResourceUnavailable = 0x80040000;
inline constexpr StatusCode kBadCommunicationError = 0x80050000;
inline constexpr StatusCode kBadEncodingError = 0x80060000;
inline constexpr StatusCode kBadDecodingError = 0x80070000;
inline constexpr StatusCode kBadEncodingLimitsExceeded = 0x80080000;
inline constexpr StatusCode kBadUnknownResponse = 0x80090000;
inline constexpr StatusCode kBadTimeout = 0x800A0000;
inline constexpr StatusCode kBadServiceUnsupported = 0x800B0000;
inline constexpr StatusCode kBadShutdown = 0x800C0000;
inline constexpr StatusCode kBadServerNotConnected = 0x800D0000;
inline constexpr StatusCode kBadServerHalted = 0x800E0000;
inline constexpr StatusCode kBadNothingToDo = 0x800F0000;
inline constexpr StatusCode kBadTooManyOperations = 0x80100000;
inline constexpr StatusCode kBadCertificateInvalid = 0x80120000;
inline constexpr StatusCode kBadSecurityChecksFailed = 0x80130000;
inline constexpr StatusCode kBadCertificateUntrusted = 0x801A0000;
inline constexpr StatusCode kBadUserAccessDenied = 0x801F0000;
inline constexpr StatusCode kBadIdentityTokenInvalid = 0x80200000;
inline constexpr StatusCode kBadIdentityTokenRejected = 0x80210000;
inline constexpr StatusCode kBadSecureChannelIdInvalid = 0x80220000;
inline constexpr StatusCode kBadNonceInvalid = 0x80240000;
inline constexpr StatusCode kBadSessionIdInvalid = 0x80250000;
inline constexpr StatusCode kBadSessionClosed = 0x80260000;
inline constexpr StatusCode kBadSessionNotActivated = 0x80270000;
inline constexpr StatusCode kBadNoCommunication = 0x80310000;
inline constexpr StatusCode kBadWaitingForInitialData = 0x80320000;
inline constexpr StatusCode kBadNodeIdInvalid = 0x80330000;
inline constexpr StatusCode kBadNodeIdUnknown = 0x80340000;
inline constexpr StatusCode kBadAttributeIdInvalid = 0x80350000;
inline constexpr StatusCode kBadIndexRangeInvalid = 0x80360000;
inline constexpr StatusCode kBadIndexRangeNoData = 0x80370000;
inline constexpr StatusCode kBadDataEncodingInvalid = 0x80380000;
inline constexpr StatusCode kBadDataEncodingUnsupported = 0x80390000;
inline constexpr StatusCode kBadNotReadable = 0x803A0000;
inline constexpr StatusCode kBadNotWritable = 0x803B0000;
inline constexpr StatusCode kBadOutOfRange = 0x803C0000;
inline constexpr StatusCode kBadNotSupported = 0x803D0000;
inline constexpr StatusCode kBadWriteNotSupported = 0x80730000;
inline constexpr StatusCode kBadTypeMismatch = 0x80740000;
inline constexpr StatusCode kBadTcpMessageTypeInvalid = 0x807E0000;
inline constexpr StatusCode kBadTcpSecureChannelUnknown = 0x807F0000;
inline constexpr StatusCode kBadTcpMessageTooLarge = 0x80800000;
inline constexpr StatusCode kBadTcpNotEnoughResources = 0x80810000;
inline constexpr StatusCode kBadTcpInternalError = 0x80820000;
inline constexpr StatusCode kBadTcpEndpointUrlInvalid = 0x80830000;
inline constexpr StatusCode kBadRequestTimeout = 0x80850000;
inline constexpr StatusCode kBadSecureChannelClosed = 0x80860000;
inline constexpr StatusCode kBadSecureChannelTokenUnknown = 0x80870000;
inline constexpr StatusCode kBadSequenceNumberInvalid = 0x80880000;
inline constexpr StatusCode kBadConfigurationError = 0x80890000;
inline constexpr StatusCode kBadNotConnected = 0x808A0000;
inline constexpr StatusCode kBadDeviceFailure = 0x808B0000;
inline constexpr StatusCode kBadSensorFailure = 0x808C0000;
inline constexpr StatusCode kBadOutOfService = 0x808D0000;
inline constexpr StatusCode kBadConnectionClosed = 0x80AE0000;
inline constexpr StatusCode kBadInvalidState = 0x80AF0000;
inline constexpr StatusCode kBadRequestTooLarge = 0x80B80000;
inline constexpr StatusCode kBadResponseTooLarge = 0x80B90000;
inline constexpr StatusCode kBadProtocolVersionUnsupported = 0x80BE0000;
inline constexpr StatusCode kBadSecurityModeRejected = 0x80540000;
inline constexpr StatusCode kBadSecurityPolicyRejected = 0x80550000;
inline constexpr StatusCode kBadApplicationSignatureInvalid = 0x80580000;

// Severity: the two top bits (00 Good, 01 Uncertain, 10 and 11 Bad).
inline constexpr bool IsGood(StatusCode s) { return (s >> 30) == 0; }
inline constexpr bool IsUncertain(StatusCode s) { return (s >> 30) == 1; }
inline constexpr bool IsBad(StatusCode s) { return (s >> 30) >= 2; }
// The code without its info bits (limits, overflow, semantics changed).
inline constexpr StatusCode StatusBase(StatusCode s) { return s & 0xFFFF0000u; }

// "BadNodeIdUnknown (0x80340000)"; unnamed codes give the severity and the hex value.
std::string StatusText(StatusCode s);

// The OPC quality word of a value's status: Good 0xC0 (0xD8 for a local override), Uncertain 0x40 and
// Bad 0x00, each with the usual sub-status (last usable value, sensor not accurate, configuration
// error, not connected, device or sensor failure, communication failure, out of service, waiting for
// initial data), and the low/high/constant limit bits.
uint16_t QualityOfStatus(StatusCode s);

// A Read result whose status says the read itself did not happen (unknown or invalid node, attribute
// not readable, access denied, session gone), as opposed to a value of bad or uncertain quality.
bool IsReadFailure(StatusCode s);

// A status that means the connection or session is no longer usable.
bool IsConnectionLost(StatusCode s);

}  // namespace velmora::opcua
