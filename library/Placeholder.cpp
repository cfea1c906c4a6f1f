// The library folder's library; its classes are added as they are built.
