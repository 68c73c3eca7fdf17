#pragma once
// The pages' device services: the contact command ("http://appsurl/getcontact", a contact or one
// of its values for the page) and the scanner ("http://appsurl/QRReader", a picture's QR code
// opened in the in-app browser or offered for the address book).

void installDeviceServicesBridgeHandlers();
