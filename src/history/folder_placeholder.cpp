// Placeholder so the folder library has a source until its code lands.
namespace vellumark {}
