// A module of the application's other kind: made by SWIG for Python 3 from
// this interface, it passes the pointers that our modules hand out through
// the runtime both share.
%module SwigPeer

%{
// Addresses travel as unsigned long long, which SWIG converts whole.
class IImageBuffer;
class Scrivant;

// A type that only this module knows.
struct PeerOnly {
  int value;
};

unsigned long long address_of_image(IImageBuffer *image) {
  return reinterpret_cast<unsigned long long>(image);
}
unsigned long long address_of_scrivant(Scrivant *scrivant) {
  return reinterpret_cast<unsigned long long>(scrivant);
}
IImageBuffer *image_at(unsigned long long address) {
  return reinterpret_cast<IImageBuffer *>(address);
}
// Takes the image over: the pointer object it is given owns it no longer,
// the one it answers does.
IImageBuffer *adopt_image(IImageBuffer *image) { return image; }
PeerOnly *new_peer_only() { return new PeerOnly{7}; }
%}

class IImageBuffer;
class Scrivant;
struct PeerOnly {
  int value;
};

%apply SWIGTYPE *DISOWN { IImageBuffer *image };
%newobject adopt_image;
%newobject new_peer_only;

unsigned long long address_of_image(IImageBuffer *probe);
unsigned long long address_of_scrivant(Scrivant *scrivant);
IImageBuffer *image_at(unsigned long long address);
IImageBuffer *adopt_image(IImageBuffer *image);
PeerOnly *new_peer_only();
